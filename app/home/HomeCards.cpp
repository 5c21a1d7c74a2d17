#include "app/home/HomeCards.h"

#include <algorithm>

#include "app/shell/PopupViewController.h"
#include "app/shell/SaveData.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace home {

void paintCard(View& holder, double width) {
    Rect frame = holder.frame();
    frame.size.width = width;
    holder.setFrame(frame);

    const auto& layer = holder.layer();
    std::vector<std::shared_ptr<Layer>> earlier;
    for (const auto& sublayer : layer->sublayers())
        if (std::dynamic_pointer_cast<GradientLayer>(sublayer)) earlier.push_back(sublayer);
    for (const auto& gradient : earlier) gradient->removeFromSuperlayer();

    auto gradient = GradientLayer::make();
    gradient->setColors({Color::fromRgb(153, 41, 234), Color::fromRgb(88, 8, 251)});
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({1, 1});
    gradient->setCornerRadius(5);
    gradient->setFrame(holder.bounds());
    layer->insertSublayer(gradient, 0);
}

void markCard(const std::vector<std::shared_ptr<Button>>& buttons, std::size_t chosen) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->imageView()->setImage(Image::named(i == chosen ? "circle" : "nil"));
}

std::string rowValue(const Row& row, const std::string& key) {
    auto found = row.find(key);
    return found == row.end() ? std::string() : found->second;
}

const Row* rowAtTag(const RowList& rows, std::size_t shown, const View& sender) {
    const auto tag = sender.tag();
    if (tag < 0 || static_cast<std::size_t>(tag) >= std::min(shown, rows.size())) return nullptr;
    return &rows[static_cast<std::size_t>(tag)];
}

void openDetailPopup(ViewController& from, const std::string& heading, const PopupPairs& pairs) {
    SaveData::title = heading;
    std::string* titles[] = {&SaveData::title1, &SaveData::title2, &SaveData::title3,
                             &SaveData::title4, &SaveData::title5, &SaveData::title6};
    std::string* details[] = {&SaveData::detail1, &SaveData::detail2, &SaveData::detail3,
                              &SaveData::detail4, &SaveData::detail5, &SaveData::detail6};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        *titles[i] = pairs[i].first;
        *details[i] = pairs[i].second;
    }
    from.present(Storyboard::instantiate<PopupViewController>("PopupStoryboard", "popup"), true);
}

void openWithdrawal(ViewController& from) {
    from.present(Storyboard::instantiate("WithdrawalStoryboard", "withdrawalViewController"), true);
}

void openSend(ViewController& from) {
    from.present(Storyboard::instantiate("SendStoryboard", "sendViewController"), true);
}

}  // namespace home
