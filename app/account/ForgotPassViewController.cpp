/*
 * Sends a user name to the password reminder service and opens sign-in once the reply is accepted.
 * A tap on the button ends in sendPasswordReminder, which checks the field, covers the screen and
 * sends; the reply comes in at deliverPasswordReminderReply, which queues
 * handlePasswordReminderReply. One tag links the steps: it is marked as out on sending, judged
 * with the reply and matched in repeatAction. The text for sign-in travels in SaveData::message.
 */
#include "app/account/ForgotPassViewController.h"

#include "app/account/SignInViewController.h"
#include "app/screen/Toast.h"
#include "app/shell/SaveData.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kForgotPassTag{"forgot_pass"};

}  // namespace

void ForgotPassViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    blureView->setHidden(true);
    indicator->setHidden(true);
    btnRequest->layer()->setCornerRadius(5);
    btnBack->layer()->setCornerRadius(15);
    auto tap = TapGestureRecognizer::make(sharedAs<ForgotPassViewController>(), "backTapped",
                                          &ForgotPassViewController::backTapped);
    btnBack->setUserInteractionEnabled(true);
    btnBack->addGestureRecognizer(tap);
}

void ForgotPassViewController::backTapped() {
    present(
        Storyboard::instantiate<SignInViewController>("SignInStoryboard", "signInViewController"),
        true);
}

void ForgotPassViewController::btnRequestClick(View&) {
    sendPasswordReminder();
}

void ForgotPassViewController::sendPasswordReminder() {
    // One request at a time: a tap while it is out (or renewing its token) sends nothing.
    if (actionIsOut(kForgotPassTag)) return;
    // Only an empty field is stopped here; a name of blanks is sent. The check stands before the
    // cover is shown, so returning early leaves nothing to undo.
    if (textFieldUsername->text().empty()) {
        showToast("User name not entered!");
        return;
    }
    blureView->setHidden(false);
    indicator->setHidden(false);
    actionSent(kForgotPassTag);
    PasswordReminderApi().request(PasswordReminderSend(textFieldUsername->text()),
                                  sharedAs<ForgotPassViewController>());
}

void ForgotPassViewController::deliverPasswordReminderReply(PasswordReminderReceived reply) {
    envelope::handOver(envelope::HandOver::async, sharedAs<ForgotPassViewController>(),
                       &ForgotPassViewController::handlePasswordReminderReply, std::move(reply));
}

// The cover comes off before the reply is judged, so the form is uncovered after a refusal too.
void ForgotPassViewController::handlePasswordReminderReply(const PasswordReminderReceived& reply) {
    blureView->setHidden(true);
    indicator->setHidden(true);
    if (!accepted(reply, kForgotPassTag)) return;
    // Set before sign-in is created, so the text is in place whenever that screen reads it.
    SaveData::message = "New password send to your E-mail.";
    present(
        Storyboard::instantiate<SignInViewController>("SignInStoryboard", "signInViewController"),
        true);
}

// A repeat reads the field again and so sends the name it holds by then, not the earlier one.
bool ForgotPassViewController::repeatAction(const std::string& tag) {
    if (tag != kForgotPassTag) return false;
    sendPasswordReminder();
    return true;
}

void ForgotPassViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::account);
}
