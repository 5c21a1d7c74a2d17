/*
 * Paints the cards, marks the chosen card's button, turns a tapped button's tag into a row and
 * presents the wallet screens. The functions keep no state of their own; the tags that rowAtTag
 * reads are those wireRowButtons sets.
 */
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
    // Collected first and removed afterwards, because removal changes the list of sublayers being
    // walked.
    std::vector<std::shared_ptr<Layer>> earlier;
    for (const auto& sublayer : layer->sublayers())
        if (std::dynamic_pointer_cast<GradientLayer>(sublayer)) earlier.push_back(sublayer);
    for (const auto& gradient : earlier) gradient->removeFromSuperlayer();

    auto gradient = GradientLayer::make();
    gradient->setColors({Color::fromRgb(153, 41, 234), Color::fromRgb(88, 8, 251)});
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({1, 1});
    gradient->setCornerRadius(5);
    // The bounds already have the new width here, since setFrame came first.
    gradient->setFrame(holder.bounds());
    layer->insertSublayer(gradient, 0);
}

void markCard(const std::vector<std::shared_ptr<Button>>& buttons, std::size_t chosen) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->imageView()->setImage(Image::named(i == chosen ? "circle" : "nil"));
}

const Row* rowAtTag(const RowList& rows, std::size_t shown, const View& sender) {
    const auto tag = sender.tag();
    // A negative tag is refused before the cast, which would make it a huge index. With 3 shown
    // but 2 rows held, tag 2 gives null.
    if (tag < 0 || static_cast<std::size_t>(tag) >= std::min(shown, rows.size())) return nullptr;
    return &rows[static_cast<std::size_t>(tag)];
}

void openWithdrawal(ViewController& from) {
    from.present(Storyboard::instantiate("WithdrawalStoryboard", "withdrawalViewController"), true);
}

void openSend(ViewController& from) {
    from.present(Storyboard::instantiate("SendStoryboard", "sendViewController"), true);
}

}  // namespace home
