/*
 * Sends an e-mail address to the user name reminder service and opens sign-in once the reply is
 * accepted. sendUsernameReminder is the single way out, for the button and for repeatAction alike,
 * and it marks kForgotUserTag as out before the request leaves. The reply is queued by
 * deliverUsernameReminderReply and finished in handleUsernameReminderReply, which leaves its text
 * in SaveData::message for the next screen.
 */
#include "app/account/ForgotUserViewController.h"

#include "app/account/EmailAddress.h"
#include "app/account/SignInViewController.h"
#include "app/screen/Toast.h"
#include "app/shell/SaveData.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kForgotUserTag{"forgot_user"};

}  // namespace

void ForgotUserViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    blurView->setHidden(true);
    indicator->setHidden(true);
    btnRequest->layer()->setCornerRadius(5);
    btnBack->layer()->setCornerRadius(15);
    auto tap = TapGestureRecognizer::make(sharedAs<ForgotUserViewController>(), "backTapped",
                                          &ForgotUserViewController::backTapped);
    btnBack->setUserInteractionEnabled(true);
    btnBack->addGestureRecognizer(tap);
}

void ForgotUserViewController::backTapped() {
    present(
        Storyboard::instantiate<SignInViewController>("SignInStoryboard", "signInViewController"),
        true);
}

void ForgotUserViewController::btnRequestClick(View&) {
    sendUsernameReminder();
}

void ForgotUserViewController::sendUsernameReminder() {
    // One request at a time: a tap while it is out (or renewing its token) sends nothing.
    if (actionIsOut(kForgotUserTag)) return;
    // The optional holds a message only on failure: an empty field gives the "not entered" text,
    // and "ann@mail" gives the "invalid" one because its domain has no dot. Either way no request
    // is marked as out, so the next tap can try again.
    if (auto problem = emailFieldProblem(textFieldEmail->text())) {
        showToast(*problem);
        return;
    }
    blurView->setHidden(false);
    indicator->setHidden(false);
    actionSent(kForgotUserTag);
    UsernameReminderApi().request(UsernameReminderSend(textFieldEmail->text()),
                                  sharedAs<ForgotUserViewController>());
}

void ForgotUserViewController::deliverUsernameReminderReply(UsernameReminderReceived reply) {
    envelope::handOver(envelope::HandOver::async, sharedAs<ForgotUserViewController>(),
                       &ForgotUserViewController::handleUsernameReminderReply, std::move(reply));
}

// Both views are hidden ahead of the check, since the early return would otherwise leave them over
// the form.
void ForgotUserViewController::handleUsernameReminderReply(const UsernameReminderReceived& reply) {
    blurView->setHidden(true);
    indicator->setHidden(true);
    if (!accepted(reply, kForgotUserTag)) return;
    SaveData::message = "Your ID send to your E-mail.";
    present(
        Storyboard::instantiate<SignInViewController>("SignInStoryboard", "signInViewController"),
        true);
}

// False tells the caller that the tag is not one this screen repeats. True means the send was run
// again, even if the field check then stopped it.
bool ForgotUserViewController::repeatAction(const std::string& tag) {
    if (tag != kForgotUserTag) return false;
    sendUsernameReminder();
    return true;
}

void ForgotUserViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::account);
}
