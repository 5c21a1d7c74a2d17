/*
 * Collects tapped digits into a PIN and opens the tab bar when the sixth one completes a match
 * with the stored login PIN. The digit buttons lead to addPinDigit, which keeps the digits in
 * `tmp` and shows a star for each in the label. The label's text, not the length of `tmp`, decides
 * when to compare, so the two must change together. Cancelling starts the session over, and the
 * finger image leads to the fingerprint screen.
 */
#include "app/shell/LoginPinViewController.h"

#include "app/screen/Toast.h"
#include "app/shell/MainTabBarController.h"
#include "app/shell/Restart.h"
#include "app/shell/SplashFingerViewController.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

void LoginPinViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    for (const auto& view : std::initializer_list<std::shared_ptr<View>>{
             btn0, btn1, btn2, btn3, btn4, btn5, btn6, btn7, btn8, btn9, btnCancel, btnFinger}) {
        view->layer()->setBorderWidth(1);
        view->layer()->setBorderColor(Color::white());
        view->layer()->setCornerRadius(5);
    }
    // The digits tapped here are the PIN.
    for (const auto& digit : {btn0, btn1, btn2, btn3, btn4, btn5, btn6, btn7, btn8, btn9})
        digit->setSecretInput(true);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget(sharedAs<LoginPinViewController>(), "imageTapped",
                   &LoginPinViewController::imageTapped);
    btnFinger->setUserInteractionEnabled(true);
    btnFinger->addGestureRecognizer(tap);
}

void LoginPinViewController::addPinDigit(const std::string& digit) {
    tmp += digit;
    StarLabel->setText(StarLabel->text() + "*");
    // The text must start as one space: after five taps it is " *****" and the method returns; the
    // sixth star triggers the comparison.
    if (StarLabel->text() != " ******") return;
    if (tmp == StoredSettings::read(StoredSettings::loginPin)) {
        present(Storyboard::instantiate<MainTabBarController>("MainPageStoryboard", "mainTabBar"),
                true);
    } else {
        // Both are reset, or the next digit would add a seventh star and the comparison would not
        // run again.
        tmp.clear();
        StarLabel->setText(" ");
        showToast("Login Pin is wrong!");
    }
}

void LoginPinViewController::btnCancelClick(View&) {
    restartSession(*this);
}

void LoginPinViewController::imageTapped() {
    present(Storyboard::instantiate<SplashFingerViewController>("SplashStoryboard",
                                                                "splashFingerViewController"),
            true);
}

void LoginPinViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::standard);
}
