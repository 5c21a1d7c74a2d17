/*
 * Checks the splash screens: the toggle that swaps the logo for the QR code, the moves to the next
 * screen, a picture that must not react, and rounded buttons. A test calls open() to put a screen
 * in the fixture's driver, taps through that driver, then compares shown() with the expected
 * states logo and qrCode. Since shown() reads through the same driver, open() has to come first.
 * The parameterised suites derive from SplashChoiceTest, so they share its helpers and run the
 * same steps over several screens and buttons.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "app/shell/LoginPinViewController.h"
#include "app/shell/SaveData.h"
#include "app/shell/SplashBtnViewController.h"
#include "app/shell/SplashFingerViewController.h"
#include "app/shell/SplashTimerViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "tests/shell/ScreenChecks.h"
#include "tests/shell/ShellFixture.h"

using shellcheck::assetOf;
using shellcheck::presentedOver;
using support::service;

namespace {

const char* const kShareTitle = "To share app touch QR icon above";
const char* const kScanTitle = "Scan this code whit your phone";

class SplashChoiceTest : public ShellTest {
  protected:
    // One of the three screens that carry the share toggle, in its starting state.
    support::ScreenDriver& open(const std::string& identifier) {
        // The countdown shows its message only, so that no tick interferes.
        SaveData::timer = "-1";
        SaveData::message = "Paused";
        if (identifier == "splashBtn")
            return show<SplashBtnViewController>("SplashStoryboard", identifier);
        if (identifier == "splashFingerViewController")
            return show<SplashFingerViewController>("SplashStoryboard", identifier);
        // Any identifier other than the two above ends up here, so a new screen needs its own
        // branch or it is instantiated as the timer type.
        return show<SplashTimerViewController>("SplashStoryboard", identifier);
    }

    // The toggle as the member sees it: the logo, the picture button, the text button.
    struct Toggle {
        std::string logo, picture, title;
        // Compares all three parts, so a tap that changes the picture but leaves the old title
        // fails the test.
        friend bool operator==(const Toggle&, const Toggle&) = default;
        // GoogleTest prints a failed comparison through this, for example {qrcode, times, "..."},
        // with the title in quotes.
        friend std::ostream& operator<<(std::ostream& out, const Toggle& t) {
            return out << "{" << t.logo << ", " << t.picture << ", \"" << t.title << "\"}";
        }
    };
    static Toggle toggleOf(const platform::ImageView& logo, const platform::Button& picture,
                           const platform::Button& text) {
        return {assetOf(logo), assetOf(picture), text.titleLabel()->text()};
    }
    // Looks the parts up by identifier through the driver, so after a move it reads the screen now
    // on top, not the one first opened.
    Toggle shown() const {
        return toggleOf(*driver->find<platform::ImageView>("imageLogo"),
                        *driver->find<platform::Button>("btnQR"),
                        *driver->find<platform::Button>("btnQrText"));
    }
    // Reads the screen's own members instead of asking the driver, which lets a test inspect a
    // screen that another one covers.
    static Toggle toggleOf(const SplashFingerViewController& screen) {
        return toggleOf(*screen.imageLogo, *screen.btnQR, *screen.btnQrText);
    }

    const Toggle logo{"logo_splash", "qr", kShareTitle};
    const Toggle qrCode{"qrcode", "times", kScanTitle};
};

struct ToggleCase {
    const char* screen;  // the scene's identifier
    const char* button;  // the toggle button tapped
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ToggleCase; a case then prints as splashBtn/btnQR.
void PrintTo(const ToggleCase& c, std::ostream* out) {
    *out << c.screen << "/" << c.button;
}

class QrToggleTest : public SplashChoiceTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(QrToggleTest, EachTapFlipsBetweenTheLogoAndTheQrCode) {
    auto& screen = open(GetParam().screen);
    EXPECT_EQ(shown(), logo);
    for (int tap = 1; tap <= 4; ++tap) {
        SCOPED_TRACE(tap);
        screen.tap(GetParam().button);
        // Odd taps (1 and 3) must show the QR code and even taps (2 and 4) the logo again, so four
        // taps cover two full rounds.
        EXPECT_EQ(shown(), tap % 2 ? qrCode : logo);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, QrToggleTest,
                         ::testing::Values(ToggleCase{"splashBtn", "btnQR"},
                                           ToggleCase{"splashBtn", "btnQrText"},
                                           ToggleCase{"splashFingerViewController", "btnQR"},
                                           ToggleCase{"splashFingerViewController", "btnQrText"},
                                           ToggleCase{"timerViewController", "btnQR"},
                                           ToggleCase{"timerViewController", "btnQrText"}));

TEST_F(SplashChoiceTest, EitherButtonUndoesTheOther) {
    auto& screen = open("splashBtn");
    screen.tap("btnQR");
    EXPECT_EQ(shown(), qrCode);
    screen.tap("btnQrText");
    EXPECT_EQ(shown(), logo);
    // The same pair in reverse order, starting from the logo: the text button brings up the QR
    // code and the picture button takes it away.
    screen.tap("btnQrText");
    screen.tap("btnQR");
    EXPECT_EQ(shown(), logo);
}

TEST_F(SplashChoiceTest, AnyOtherStartingTitleGoesToTheLogo) {
    auto& screen = open("splashFingerViewController");
    // The logo is still showing, but the title is no longer kShareTitle. The first tap therefore
    // leads to the logo state and restores the title, and only the second tap reaches the QR code.
    screen.find<platform::Button>("btnQrText")->setTitle("Share", platform::ControlState::normal);
    screen.tap("btnQR");
    EXPECT_EQ(shown(), logo);
    screen.tap("btnQR");
    EXPECT_EQ(shown(), qrCode);
}

TEST_F(SplashChoiceTest, OneScreensToggleLeavesAnotherAlone) {
    auto& screen = open("splashFingerViewController");
    auto first = screen.topController<SplashFingerViewController>();
    screen.tap("btnQR");
    // On to the lock, and back to a new fingerprint option through the lock's picture.
    screen.tap("btnUsePin");
    auto lock = screen.topController<LoginPinViewController>();
    screen.tap("btnFinger");
    auto second = screen.topController<SplashFingerViewController>();
    // The lock must open a new screen rather than return to the first; with one shared object the
    // comparisons below would prove nothing.
    ASSERT_NE(first, second);
    EXPECT_EQ(presentedOver(*first), "LoginPinViewController");
    EXPECT_EQ(lock->presentedViewController(), second);

    EXPECT_EQ(shown(), logo);
    screen.tap("btnQrText");
    EXPECT_EQ(shown(), qrCode);
    screen.tap("btnQrText");
    EXPECT_EQ(shown(), logo);
    // Two taps on the second screen have brought it back to the logo, while the covered first one
    // still holds the QR code from its single tap.
    EXPECT_EQ(toggleOf(*first), qrCode);
}

struct MoveCase {
    const char* screen;  // the scene's identifier
    const char* button;
    // The class name of the screen expected on top after the tap, not a storyboard identifier.
    const char* opens;
};

void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << c.screen << "/" << c.button;
}

class SplashMoveTest : public SplashChoiceTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(SplashMoveTest, PresentsTheNextScreenOverItself) {
    const auto& c = GetParam();
    auto& screen = open(c.screen);
    // Taken before the tap, because afterwards the driver's current screen is the one just
    // presented.
    auto from = screen.screenController();
    screen.tap(c.button).settle();
    EXPECT_EQ(screen.screenName(), c.opens);
    EXPECT_EQ(presentedOver(*from), c.opens);
    EXPECT_TRUE(service().requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SplashMoveTest,
    ::testing::Values(MoveCase{"splashBtn", "btnSignin", "SignInViewController"},
                      MoveCase{"splashBtn", "btnRegister", "RegisterStep1ViewController"},
                      MoveCase{"splashFingerViewController", "btnUsePin",
                               "LoginPinViewController"}));

TEST_F(SplashChoiceTest, TheFingerprintPictureDoesNothing) {
    auto& screen = open("splashFingerViewController");
    auto finger = screen.topController<SplashFingerViewController>();
    EXPECT_NE(screen.command("tap fingerImageView"), "");
    // Without a gesture recognizer on the picture, a tap has nothing to trigger.
    EXPECT_TRUE(finger->fingerImageView->gestureRecognizers().empty());
    EXPECT_EQ(screen.screenName(), "SplashFingerViewController");
    EXPECT_EQ(presentedOver(*finger), "none");
}

TEST_F(SplashChoiceTest, ButtonsAreRounded) {
    auto& choice = open("splashBtn");
    auto buttons = choice.topController<SplashBtnViewController>();
    EXPECT_EQ(buttons->btnSignin->layer()->cornerRadius(), 5);
    EXPECT_EQ(buttons->btnRegister->layer()->cornerRadius(), 5);
    // This open() replaces the driver that `choice` refers to, so the checks on the first screen
    // have to be finished by now.
    auto& finger = open("splashFingerViewController");
    EXPECT_EQ(
        finger.topController<SplashFingerViewController>()->btnUsePin->layer()->cornerRadius(), 5);
}

}  // namespace
