/*
 * Builds the four splash scenes and registers them under SplashStoryboard: a loading picture,
 * which is the storyboard's initial scene, and the timer, button and finger screens. The last
 * three start from the same background and call addQrToggle for the logo and share controls, then
 * add their own views below. The builders only place views and wire buttons; which screen follows
 * which is not decided here.
 */
#include <memory>

#include "app/shell/SplashBtnViewController.h"
#include "app/shell/SplashFingerViewController.h"
#include "app/shell/SplashTimerViewController.h"
#include "app/shell/SplashViewController.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

const Color kSplashBackground = Color::fromRgb(20, 33, 61);

// The share toggle every splash scene carries, in its starting state.
template <class Screen>
void addQrToggle(View& root, const std::shared_ptr<Screen>& c) {
    // These views end at 345 + 30 = 375, so a scene that calls this puts its own views lower down;
    // the highest of them start at 420. The controller type must have the three outlets and both
    // click methods, since the template names them directly.
    c->imageLogo = scene::image(root, "imageLogo", {112, 120, 150, 150}, "logo_splash");
    c->btnQR = scene::add<Button>(root, "btnQR", {167, 300, 40, 40});
    c->btnQR->setImage(Image::named("qr"), ControlState::normal);
    c->btnQR->addTarget(c, "btnQRClick", &Screen::btnQRClick, ControlEvent::touchUpInside);
    // The caption is a button too, with an action of its own, so that a tap on the words is
    // handled as well as one on the icon.
    c->btnQrText =
        scene::button(root, "btnQrText", {40, 345, 295, 30}, "To share app touch QR icon above");
    c->btnQrText->addTarget(c, "btnQRTextClick", &Screen::btnQRTextClick,
                            ControlEvent::touchUpInside);
}

}  // namespace

void registerSplashStoryboard() {
    Storyboard::registerScene<SplashViewController>(
        "SplashStoryboard", "splashLoading", [](const std::shared_ptr<SplashViewController>&) {
            // The controller parameter has no name because this scene has no outlets to fill and
            // no actions to wire.
            auto root = scene::root(kSplashBackground);
            // Centred for a screen of 375 by 667: (375 - 150) / 2 = 112.5 and (667 - 150) / 2 =
            // 258.5, both rounded down.
            scene::image(*root, "", {112, 258, 150, 150}, "logo_splash");
            return root;
        });
    // Refers to the scene registered just above by its two names, so a renamed scene must be
    // renamed here too.
    Storyboard::setInitialScene("SplashStoryboard", "splashLoading");

    Storyboard::registerScene<SplashTimerViewController>(
        "SplashStoryboard", "timerViewController",
        [](const std::shared_ptr<SplashTimerViewController>& c) {
            auto root = scene::root(kSplashBackground);
            addQrToggle(*root, c);
            // Both timer labels start blank; their texts have to come from the controller.
            c->timerText = scene::label(*root, "timerText", {20, 420, 335, 80}, "");
            c->timerText->setNumberOfLines(0);
            c->timerTime = scene::label(*root, "timerTime", {20, 510, 335, 40}, "", 28);
            return root;
        });

    Storyboard::registerScene<SplashBtnViewController>(
        "SplashStoryboard", "splashBtn", [](const std::shared_ptr<SplashBtnViewController>& c) {
            auto root = scene::root(kSplashBackground);
            addQrToggle(*root, c);
            c->btnSignin = scene::button(*root, "btnSignin", {40, 470, 295, 44}, "Sign In");
            c->btnSignin->addTarget(c, "signInClick", &SplashBtnViewController::signInClick,
                                    ControlEvent::touchUpInside);
            c->btnRegister = scene::button(*root, "btnRegister", {40, 530, 295, 44}, "Register");
            c->btnRegister->addTarget(c, "registerClick", &SplashBtnViewController::registerClick,
                                      ControlEvent::touchUpInside);
            return root;
        });

    Storyboard::registerScene<SplashFingerViewController>(
        "SplashStoryboard", "splashFingerViewController",
        [](const std::shared_ptr<SplashFingerViewController>& c) {
            auto root = scene::root(kSplashBackground);
            addQrToggle(*root, c);
            c->fingerImageView =
                scene::image(*root, "fingerImageView", {147, 420, 80, 80}, "finger");
            // Placed at the same height as the register button of the button scene, 530, so the
            // lowest button stays put between the two screens.
            c->btnUsePin = scene::button(*root, "btnUsePin", {40, 530, 295, 44}, "Use Login Pin");
            c->btnUsePin->addTarget(c, "UseLoginBtnClick",
                                    &SplashFingerViewController::UseLoginBtnClick,
                                    ControlEvent::touchUpInside);
            return root;
        });
}
