/*
 * Checks the introducer's ID with the service and stores what the later registration steps need.
 * sendRegisterStep1 keeps a copy of the ID it sends, and the queued handleRegisterStep1Reply
 * writes that copy to SaveData together with the introducer's mail and the hand permission. Step 2
 * reads the mail and the ID, step 3 all three, so these must be written before step 2 is created.
 * The two labels on the side lead out to sign-in or the splash screen without storing anything.
 */
#include "app/account/RegisterStep1ViewController.h"

#include "app/account/RegisterStep2ViewController.h"
#include "app/account/SignInViewController.h"
#include "app/screen/Toast.h"
#include "app/shell/SaveData.h"
#include "app/shell/SplashBtnViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kRegister1Tag{"register1"};

}  // namespace

void RegisterStep1ViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    blurView->setHidden(true);
    indicator->setHidden(true);
    btnExit->layer()->setCornerRadius(15);
    btnNext->layer()->setCornerRadius(5);

    using Screen = RegisterStep1ViewController;
    auto self = sharedAs<Screen>();
    btnExit->setUserInteractionEnabled(true);
    btnExit->addGestureRecognizer(
        TapGestureRecognizer::make(self, "exitTapped", &Screen::exitTapped));
    haveAccount->setUserInteractionEnabled(true);
    haveAccount->addGestureRecognizer(
        TapGestureRecognizer::make(self, "HaveAccountTapped", &Screen::HaveAccountTapped));
}

void RegisterStep1ViewController::HaveAccountTapped() {
    present(
        Storyboard::instantiate<SignInViewController>("SignInStoryboard", "signInViewController"),
        true);
}

void RegisterStep1ViewController::exitTapped() {
    present(Storyboard::instantiate<SplashBtnViewController>("SplashStoryboard", "splashBtn"),
            true);
}

void RegisterStep1ViewController::btnNextClick(View&) {
    sendRegisterStep1();
}

void RegisterStep1ViewController::sendRegisterStep1() {
    // One request at a time: a tap while it is out (or renewing its token) sends nothing.
    if (actionIsOut(kRegister1Tag)) return;
    if (textFieldIntroducer->text().empty()) {
        showToast("Introducer ID not entered!");
        return;
    }
    blurView->setHidden(false);
    indicator->setHidden(false);
    actionSent(kRegister1Tag);
    // Copied after the checks, so a tap that is turned away cannot change the ID of the request
    // still out.
    sentIntroducerId_ = textFieldIntroducer->text();
    RegisterStep1Api().request(RegisterStep1Send(sentIntroducerId_),
                               sharedAs<RegisterStep1ViewController>());
}

void RegisterStep1ViewController::deliverRegisterStep1Reply(RegisterStep1Received reply) {
    envelope::handOver(envelope::HandOver::async, sharedAs<RegisterStep1ViewController>(),
                       &RegisterStep1ViewController::handleRegisterStep1Reply, std::move(reply));
}

// A refused reply returns before SaveData is touched, so the values of an earlier accepted
// introducer stay as they were.
void RegisterStep1ViewController::handleRegisterStep1Reply(const RegisterStep1Received& reply) {
    blurView->setHidden(true);
    indicator->setHidden(true);
    if (!accepted(reply, kRegister1Tag)) return;
    SaveData::introducerMail = reply.introducer_mail;
    SaveData::introducerId = sentIntroducerId_;
    // Kept as text because step 3 compares it with "false". Only "1" gives "true"; "0", an empty
    // value or other text gives "false", which hides the position picker there.
    SaveData::allowHand = reply.allow_hand == "1" ? "true" : "false";
    present(Storyboard::instantiate<RegisterStep2ViewController>("RegisterStoryboard",
                                                                 "registerStep2ViewController"),
            true);
}

// The repeat goes through the normal send, so the ID is read from the field again and
// sentIntroducerId_ is replaced with it.
bool RegisterStep1ViewController::repeatAction(const std::string& tag) {
    if (tag != kRegister1Tag) return false;
    sendRegisterStep1();
    return true;
}

void RegisterStep1ViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::account);
}
