/*
 * Passes a heading and title/value rows to a popup through the static fields of SaveData.
 * presentDetailPopup fills those fields first and then presents a new popup, whose viewDidLoad
 * copies them into its labels. The fields outlive the popup, so each presentation writes the
 * heading and all six rows, and leftovers from an earlier one do not show.
 */
#include "app/shell/PopupViewController.h"

#include "app/shell/SaveData.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// Hides a label but never shows it again, which relies on a new popup being made for each
// presentation.
void showOrHide(Label& label, const std::string& text) {
    if (text.empty())
        label.setHidden(true);
    else
        label.setText(text);
}

}  // namespace

void PopupViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    boxView->layer()->setCornerRadius(5);
    btnHide->layer()->setCornerRadius(5);
    viewTitleHolder->layer()->setCornerRadius(5);
    titleLabel->setText(SaveData::title);

    // Outlets and stored texts are paired by index, so the arrays must keep the same order.
    const std::shared_ptr<Label> titles[] = {title1, title2, title3, title4, title5, title6};
    const std::string* titleTexts[] = {&SaveData::title1, &SaveData::title2, &SaveData::title3,
                                       &SaveData::title4, &SaveData::title5, &SaveData::title6};
    const std::shared_ptr<Label> details[] = {detail1, detail2, detail3, detail4, detail5, detail6};
    const std::string* detailTexts[] = {&SaveData::detail1, &SaveData::detail2, &SaveData::detail3,
                                        &SaveData::detail4, &SaveData::detail5, &SaveData::detail6};
    for (int i = 0; i < 6; ++i) showOrHide(*titles[i], *titleTexts[i]);
    for (int i = 0; i < 6; ++i) showOrHide(*details[i], *detailTexts[i]);
}

void PopupViewController::btnClick(View&) {
    dismiss(true);
}

void presentDetailPopup(ViewController& from, const std::string& heading, const PopupRows& rows) {
    // title1 is shared with the shop item's id, so opening a popup replaces an id left there.
    SaveData::title = heading;
    std::string* titles[] = {&SaveData::title1, &SaveData::title2, &SaveData::title3,
                             &SaveData::title4, &SaveData::title5, &SaveData::title6};
    std::string* details[] = {&SaveData::detail1, &SaveData::detail2, &SaveData::detail3,
                              &SaveData::detail4, &SaveData::detail5, &SaveData::detail6};
    // Two given rows fill indexes 0 and 1 and empty 2 to 5; a seventh row would be ignored.
    for (std::size_t i = 0; i < std::size(titles); ++i) {
        const bool given = i < rows.size();
        *titles[i] = given ? rows[i].first : std::string();
        *details[i] = given ? rows[i].second : std::string();
    }
    auto popup = Storyboard::instantiate<PopupViewController>("PopupStoryboard", "popup");
    // Drawn over the screen beneath, which stays in place: closing the popup neither shows
    // that screen anew (no appearance, no request) nor moves its list.
    popup->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    from.present(popup, true);
}
