/*
 * Builds a dimmed full-screen view with a box of texts and buttons from a list of actions, and
 * turns a choice into a dismissal followed by the action's handler. Buttons and direct callers
 * both go through userChoose by index, so one place checks the range and the enabled flag. Actions
 * are to be added before loadView runs, because it makes the buttons from the list as it stands
 * then.
 */
#include "platform/ui/AlertController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainThread.h"

namespace platform {

AlertController::AlertController(std::optional<std::string> title,
                                 std::optional<std::string> message, AlertStyle style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {
    setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
}

std::shared_ptr<AlertController> AlertController::make(std::optional<std::string> title,
                                                       std::optional<std::string> message,
                                                       AlertStyle style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    PLATFORM_UI_MAIN_THREAD();
    // A null action is dropped here, so the loops below can dereference each entry without a
    // check.
    if (action) actions_.push_back(std::move(action));
}

// A dimmed screen with a box of the texts and one button per action; a sheet sits at the
// bottom, an alert in the middle.
void AlertController::loadView() {
    const Rect screen = Application::shared().screenBounds();
    auto root = std::make_shared<View>(screen);
    root->setBackgroundColor(Color::black(0.4));
    const double rowHeight = 44;
    const double width = screen.width() - 20;
    // The two extra rows hold the texts: 22 points for the title and 66 for the message make 88,
    // or two rows of 44. With two actions the height is 4 * 44 = 176; on a 667-point screen an
    // alert then starts at 245.5 and a sheet at 481.
    const double height = rowHeight * static_cast<double>(actions_.size() + 2);
    const double top = style_ == AlertStyle::actionSheet ? screen.height() - height - 10
                                                         : (screen.height() - height) / 2;
    auto box = std::make_shared<View>(Rect{10, top, width, height});
    box->setBackgroundColor(Color::white());
    box->layer()->setCornerRadius(13);
    root->addSubview(box);
    double y = 0;
    if (title_) {
        auto label = makeView<Label>("alertTitle", Rect{0, y, width, rowHeight / 2});
        label->setText(*title_);
        label->setFont(Font::boldSystem(13));
        label->setTextAlignment(TextAlignment::center);
        box->addSubview(label);
    }
    // The title's space is kept even without a title, so the message and buttons have fixed
    // positions.
    y += rowHeight / 2;
    if (message_) {
        auto label = makeView<Label>("alertMessage", Rect{0, y, width, rowHeight * 1.5});
        label->setText(*message_);
        label->setFont(Font::system(13));
        label->setNumberOfLines(0);
        label->setTextAlignment(TextAlignment::center);
        box->addSubview(label);
    }
    y = rowHeight * 2;
    auto self = sharedAs<AlertController>();
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        auto button =
            makeView<Button>("alertAction" + std::to_string(i), Rect{0, y, width, rowHeight});
        button->setTitle(actions_[i]->title());
        if (actions_[i]->style() == AlertActionStyle::destructive)
            button->setTitleColor(Color::fromRgb(255, 59, 48));
        // The index is captured by value, since i changes as the loop goes on. It stays right
        // because addAction only appends. A disabled action gets a button too, and userChoose
        // refuses it when tapped.
        button->addAction(Action::make(self, "alertAction",
                                       [i](AlertController& alert, View&) { alert.userChoose(i); }),
                          ControlEvent::touchUpInside);
        box->addSubview(button);
        y += rowHeight;
    }
    setView(root);
}

bool AlertController::userChoose(std::size_t index) {
    PLATFORM_UI_MAIN_THREAD();
    if (index >= actions_.size() || !actions_[index]->isEnabled()) return false;
    chooseAction(actions_[index]);
    return true;
}

bool AlertController::userChoose(const std::string& title) {
    // The first action with this title decides: if it is disabled the answer is false, even when a
    // later one has the same title.
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i]->title() == title) return userChoose(i);
    return false;
}

void AlertController::chooseAction(const std::shared_ptr<AlertAction>& action) {
    // The lambda holds its own shared pointer, so the action outlives the controller's list if
    // need be until the completion has run.
    dismiss(true, [action] {
        if (action->handler_) action->handler_(*action);
    });
}

}  // namespace platform
