/*
 * Implements the two splash screens that lead the member on: one to sign-in or registration, the
 * other to the PIN lock. Their buttons present newly made screens from storyboards and dismiss
 * nothing, so screens stack up until a restart lets them go. Both classes pass their own outlets
 * to one shared toggle function.
 */
#include "app/account/RegisterStep1ViewController.h"
#include "app/account/SignInViewController.h"
#include "app/screen/QrToggle.h"
#include "app/shell/LoginPinViewController.h"
#include "app/shell/SplashBtnViewController.h"
#include "app/shell/SplashFingerViewController.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

void SplashBtnViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    btnSignin->layer()->setCornerRadius(5);
    btnRegister->layer()->setCornerRadius(5);
}

// The leading `::` is needed: the plain name would find this member, which takes no arguments.
void SplashBtnViewController::toggleQrCode() {
    ::toggleQrCode(*btnQrText, *btnQR, *imageLogo);
}

void SplashBtnViewController::signInClick(View&) {
    present(
        Storyboard::instantiate<SignInViewController>("SignInStoryboard", "signInViewController"),
        true);
}

void SplashBtnViewController::registerClick(View&) {
    present(Storyboard::instantiate<RegisterStep1ViewController>("RegisterStoryboard",
                                                                 "RegisterStep1ViewController"),
            true);
}

void SplashFingerViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    btnUsePin->layer()->setCornerRadius(5);
}

void SplashFingerViewController::toggleQrCode() {
    ::toggleQrCode(*btnQrText, *btnQR, *imageLogo);
}

// The PIN lock's finger image presents this kind of screen again, so going back and forth adds
// screens instead of returning to earlier ones.
void SplashFingerViewController::UseLoginBtnClick(View&) {
    present(Storyboard::instantiate<LoginPinViewController>("LoginPinStoryBoard",
                                                            "loginPinViewController"),
            true);
}
