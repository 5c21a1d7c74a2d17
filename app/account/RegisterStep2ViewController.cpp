/*
 * Registers the newcomer's address under the introducer that step 1 left in SaveData, and passes
 * the address on to step 3. sendRegisterStep2 validates the field, keeps a copy in sentEmail_ and
 * sends it with the introducer's ID; the queued handleRegisterStep2Reply stores that copy once the
 * reply is accepted. Step 1 has to finish first, since this screen reads its results without
 * checking them.
 */
#include "app/account/RegisterStep2ViewController.h"

#include "app/account/EmailAddress.h"
#include "app/account/RegisterStep1ViewController.h"
#include "app/account/RegisterStep3ViewController.h"
#include "app/screen/Toast.h"
#include "app/shell/SaveData.h"
#include "app/shell/SplashBtnViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kRegister2Tag{"register2"};

}  // namespace

void RegisterStep2ViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    blureView->setHidden(true);
    indicator->setHidden(true);
    // Read once while loading: a later change of SaveData does not reach a screen already open.
    textViewIntroducerEmail->setText(SaveData::introducerMail);
    btnNext->layer()->setCornerRadius(5);
    btnExit->layer()->setCornerRadius(15);

    using Screen = RegisterStep2ViewController;
    auto self = sharedAs<Screen>();
    btnExit->setUserInteractionEnabled(true);
    btnExit->addGestureRecognizer(
        TapGestureRecognizer::make(self, "exitTapped", &Screen::exitTapped));
    btnChangeIntroducer->setUserInteractionEnabled(true);
    btnChangeIntroducer->addGestureRecognizer(
        TapGestureRecognizer::make(self, "ChangeIntrducerTapped", &Screen::ChangeIntrducerTapped));
}

// Opens a new step 1 and clears nothing, so the saved introducer stays in force until that step
// has another one accepted.
void RegisterStep2ViewController::ChangeIntrducerTapped() {
    present(Storyboard::instantiate<RegisterStep1ViewController>("RegisterStoryboard",
                                                                 "RegisterStep1ViewController"),
            true);
}

void RegisterStep2ViewController::exitTapped() {
    present(Storyboard::instantiate<SplashBtnViewController>("SplashStoryboard", "splashBtn"),
            true);
}

void RegisterStep2ViewController::btnNextClick(View&) {
    sendRegisterStep2();
}

void RegisterStep2ViewController::sendRegisterStep2() {
    // One request at a time: a tap while it is out (or renewing its token) sends nothing.
    if (actionIsOut(kRegister2Tag)) return;
    if (auto problem = emailFieldProblem(textFieldEmail->text())) {
        showToast(*problem);
        return;
    }
    blureView->setHidden(false);
    indicator->setHidden(false);
    actionSent(kRegister2Tag);
    sentEmail_ = textFieldEmail->text();
    // The label shows the introducer's mail, but the request names the introducer by ID. Step 1
    // writes both from one reply, which keeps them in agreement.
    RegisterStep2Api().request(RegisterStep2Send(sentEmail_, SaveData::introducerId),
                               sharedAs<RegisterStep2ViewController>());
}

void RegisterStep2ViewController::deliverRegisterStep2Reply(RegisterStep2Received reply) {
    envelope::handOver(envelope::HandOver::async, sharedAs<RegisterStep2ViewController>(),
                       &RegisterStep2ViewController::handleRegisterStep2Reply, std::move(reply));
}

void RegisterStep2ViewController::handleRegisterStep2Reply(const RegisterStep2Received& reply) {
    blureView->setHidden(true);
    indicator->setHidden(true);
    if (!accepted(reply, kRegister2Tag)) return;
    // Stored only after acceptance, because step 3 takes the address from here for the
    // registration and for the approval mail.
    SaveData::email = sentEmail_;
    present(Storyboard::instantiate<RegisterStep3ViewController>("RegisterStoryboard",
                                                                 "registerStep3ViewController"),
            true);
}

// Runs the whole send again, including the address check, with the text now in the field.
bool RegisterStep2ViewController::repeatAction(const std::string& tag) {
    if (tag != kRegister2Tag) return false;
    sendRegisterStep2();
    return true;
}

void RegisterStep2ViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::account);
}
