/*
 * Sends the entered user name and password and, once the reply is accepted, stores the member's
 * identity and presents the tab bar. sendSignIn starts the exchange, whether from a click or from
 * repeatAction, and the reply passes through deliverSignInReply to handleSignInReply on the main
 * queue. The indicator and blur view cover the form from sending until that handler begins. The
 * other taps present the registration, recovery and splash screens.
 */
#include "app/account/SignInViewController.h"

#include "app/account/ForgotPassViewController.h"
#include "app/account/ForgotUserViewController.h"
#include "app/account/RegisterStep1ViewController.h"
#include "app/screen/Toast.h"
#include "app/shell/MainTabBarController.h"
#include "app/shell/Preferences.h"
#include "app/shell/SaveData.h"
#include "app/shell/SplashBtnViewController.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kSignInTag{"signIN"};

}  // namespace

void SignInViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    indicator->setHidden(true);
    blureView->setHidden(true);
    btnSignin->layer()->setCornerRadius(5);
    btnExit->layer()->setCornerRadius(15);

    using Screen = SignInViewController;
    auto self = sharedAs<Screen>();
    const std::pair<std::shared_ptr<View>, std::shared_ptr<TapGestureRecognizer>> taps[] = {
        {forgotPasswordBtn, TapGestureRecognizer::make(self, "passTapped", &Screen::passTapped)},
        {userNameBtn, TapGestureRecognizer::make(self, "userTap", &Screen::userTap)},
        {btnExit, TapGestureRecognizer::make(self, "exitTapped", &Screen::exitTapped)},
        {dontHaveAccountBtn,
         TapGestureRecognizer::make(self, "dontHaveAccountTapped", &Screen::dontHaveAccountTapped)},
    };
    // The tap targets are labels and an image view rather than buttons, so each has interaction
    // switched on before it gets its recognizer.
    for (const auto& [view, tap] : taps) {
        view->setUserInteractionEnabled(true);
        view->addGestureRecognizer(tap);
    }
}

void SignInViewController::viewDidAppear(bool animated) {
    ServiceScreen::viewDidAppear(animated);
    // A one-shot message from the screen that opened this one.
    if (!SaveData::message.empty()) showToast(SaveData::message);
    // Emptied after showing, or the same message would come up again the next time this screen
    // appears.
    SaveData::message = "";
}

void SignInViewController::dontHaveAccountTapped() {
    present(Storyboard::instantiate<RegisterStep1ViewController>("RegisterStoryboard",
                                                                 "RegisterStep1ViewController"),
            true);
}

void SignInViewController::exitTapped() {
    present(Storyboard::instantiate<SplashBtnViewController>("SplashStoryboard", "splashBtn"),
            true);
}

void SignInViewController::passTapped() {
    present(Storyboard::instantiate<ForgotPassViewController>("SignInStoryboard",
                                                              "forgotPassViewController"),
            true);
}

void SignInViewController::userTap() {
    present(Storyboard::instantiate<ForgotUserViewController>("SignInStoryboard",
                                                              "forgotUserViewController"),
            true);
}

void SignInViewController::signInClick(View&) {
    sendSignIn();
}

void SignInViewController::sendSignIn() {
    // One request at a time: a tap while it is out (or renewing its token) sends nothing.
    if (actionIsOut(kSignInTag)) return;
    // The name is checked first, so with both fields empty only its message shows. Only emptiness
    // is tested: a single space passes.
    if (textFieldUserName->text().empty()) {
        showToast("Username not entered!");
        return;
    }
    if (textFieldPassword->text().empty()) {
        showToast("Password not entered!");
        return;
    }
    indicator->setHidden(false);
    blureView->setHidden(false);
    // Marked after both checks, because an early return sends no request whose reply could end the
    // action.
    actionSent(kSignInTag);
    SignInApi().request(SignInSend(textFieldUserName->text(), textFieldPassword->text()),
                        sharedAs<SignInViewController>());
}

// The asynchronous hop lets the session's queue go on while the handler waits for the main queue;
// handOver holds the screen until then.
void SignInViewController::deliverSignInReply(SignInReceived reply) {
    envelope::handOver(envelope::HandOver::async, sharedAs<SignInViewController>(),
                       &SignInViewController::handleSignInReply, std::move(reply));
}

void SignInViewController::handleSignInReply(const SignInReceived& reply) {
    // Uncovered before the reply is judged, so a refused sign-in also gives the form back.
    indicator->setHidden(true);
    blureView->setHidden(true);
    if (!accepted(reply, kSignInTag)) return;
    // The new member never inherits the last one's lock, not even from a start cut short.
    StoredSettings::write({{StoredSettings::userId, reply.id},
                           {StoredSettings::loginType, Preferences::loginTypeNone},
                           {StoredSettings::loginPin, ""},
                           {StoredSettings::userType, reply.type}});
    // Presented after the write, because requests such as DashboardSend read the stored member id
    // when they are built.
    present(Storyboard::instantiate<MainTabBarController>("MainPageStoryboard", "mainTabBar"),
            true);
}

// Sends whatever the fields hold now, not a kept copy of the first request. True means the tag was
// recognised, even when sendSignIn returned early.
bool SignInViewController::repeatAction(const std::string& tag) {
    if (tag != kSignInTag) return false;
    sendSignIn();
    return true;
}

void SignInViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::account);
}
