/*
 * Drives the PIN lock by tapping its keys and checks the star label, the toasts and the screen
 * that ends up on top. Each test stores a PIN and shows the lock through lock(), then types digits
 * through the shared driver. The driver looks at the screen on top, while the pin member keeps
 * hold of the lock itself, so its label and toasts can still be read once another screen covers
 * it. Cases that involve start-up also script the service's replies.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/LoginPinViewController.h"
#include "app/shell/StoredSettings.h"
#include "tests/shell/ScreenChecks.h"
#include "tests/shell/ShellFixture.h"

using shellcheck::presentedOver;
using shellcheck::toastsOn;
using support::Reply;
using support::service;

namespace {

const char* const kWrongPin = "Login Pin is wrong!";

class LoginPinTest : public ShellTest {
  protected:
    // The lock over a stored PIN; nullopt leaves the setting unwritten.
    support::ScreenDriver& lock(const std::optional<std::string>& storedPin) {
        // Written before the screen is shown, so the PIN is in place whenever the controller reads
        // it.
        if (storedPin) StoredSettings::write(*storedPin, StoredSettings::loginPin);
        auto& screen = show<LoginPinViewController>("LoginPinStoryBoard", "loginPinViewController");
        // Taken while the lock is still the top controller; after the right PIN or Cancel the top
        // is another screen.
        pin = screen.topController<LoginPinViewController>();
        return screen;
    }

    // Taps go to whatever screen is on top, so the keypad must be showing: '4' becomes a tap on
    // "btn4".
    void typeDigits(const std::string& digits) {
        for (char digit : digits) driver->tap(std::string("btn") + digit);
    }

    // Reads the label of the lock on top, which after a restart is not the one held in pin.
    std::string stars() const { return driver->text("StarLabel"); }

    std::shared_ptr<LoginPinViewController> pin;
};

TEST_F(LoginPinTest, StartsEmptyAndShowsAStarPerDigit) {
    auto& screen = lock("482913");
    EXPECT_EQ(stars(), " ");
    const std::string entry = "48291";
    // The label keeps its leading space and gains one star per digit, so after the third tap (k =
    // 2) it reads " ***".
    for (std::size_t k = 0; k < entry.size(); ++k) {
        screen.tap(std::string("btn") + entry[k]);
        EXPECT_EQ(stars(), " " + std::string(k + 1, '*'));
    }
    // Five digits are not judged at all: no screen change and no refusal until the sixth.
    EXPECT_EQ(screen.screenName(), "LoginPinViewController");
    EXPECT_FALSE(screen.isShowing("toast"));
}

TEST_F(LoginPinTest, TheRightPinOpensTheTabBarWithoutAToast) {
    auto& screen = lock("482913");
    typeDigits("482913");
    EXPECT_EQ(screen.screenName(), "MainTabBarController");
    EXPECT_EQ(presentedOver(*pin), "MainTabBarController");
    EXPECT_EQ(toastsOn(*pin->view()), 0);
    // The unlocked screen keeps its entry beneath the tab bar.
    EXPECT_EQ(pin->StarLabel->text(), " ******");
    // The lock asks the service nothing; only the main page beneath the tab bar does.
    screen.settle();
    // Settling first gives requests from the new screen time to go out, so that a stray one from
    // the lock would be seen here as well.
    for (const auto& request : service().requests()) EXPECT_EQ(request.reqType, "dashboard");
}

// Every key types its own digit, and a leading zero is a digit like any other.
class StoredPinTest : public LoginPinTest, public ::testing::WithParamInterface<const char*> {};

// The same text is stored and typed, so "012345" would fail if either side were turned into a
// number and lost its zero.
TEST_P(StoredPinTest, TypedInOrderOpensTheTabBar) {
    auto& screen = lock(GetParam());
    typeDigits(GetParam());
    EXPECT_EQ(screen.screenName(), "MainTabBarController");
    EXPECT_EQ(toastsOn(*pin->view()), 0);
}

// The first two PINs together press all ten keys.
INSTANTIATE_TEST_SUITE_P(Pins, StoredPinTest,
                         ::testing::Values("123456", "789012", "012345", "000000", "007007",
                                           "999990"));

// The wrong PIN differs only in its last digit, so a comparison that stopped early would let it
// through.
TEST_F(LoginPinTest, AWrongPinIsRefusedAndTheEntryStartsOver) {
    auto& screen = lock("482913");
    typeDigits("482914");
    EXPECT_EQ(screen.screenName(), "LoginPinViewController");
    EXPECT_EQ(screen.text("toast"), kWrongPin);
    EXPECT_EQ(stars(), " ");
    // The next digit is the first of a new entry, so the right PIN now opens the lock.
    screen.tap("btn4");
    EXPECT_EQ(stars(), " *");
    typeDigits("82913");
    EXPECT_EQ(screen.screenName(), "MainTabBarController");
}

TEST_F(LoginPinTest, NothingLocksAfterManyWrongEntries) {
    auto& screen = lock("135790");
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        typeDigits("135791");
        EXPECT_EQ(stars(), " ");
        EXPECT_EQ(toastsOn(*pin->view()), attempt);  // each refusal adds its own toast
    }
    EXPECT_EQ(screen.text("toast"), kWrongPin);
    typeDigits("135790");
    EXPECT_EQ(screen.screenName(), "MainTabBarController");
}

// An entry is judged at its sixth digit, so a stored value of any other length cannot equal it.
TEST_F(LoginPinTest, APinThatIsNotSixDigitsCanNeverBeMatched) {
    struct Case {
        std::optional<std::string> stored;
        const char* label;
    };
    // The absent case has to come first: lock() writes nothing for nullopt, so a PIN stored by an
    // earlier pass would otherwise still be there.
    for (const auto& c : {Case{std::nullopt, "absent"}, Case{"", "empty"},
                          Case{"12345", "five digits"}, Case{"1234567", "seven digits"}}) {
        SCOPED_TRACE(c.label);
        auto& screen = lock(c.stored);
        // The entries are near misses: "123456" starts with the stored "12345" and is itself the
        // start of "1234567", while "012345" equals "12345" as a number.
        for (const char* entry : {"123456", "000000", "012345"}) {
            SCOPED_TRACE(entry);
            typeDigits(entry);
            EXPECT_EQ(screen.screenName(), "LoginPinViewController");
            EXPECT_EQ(screen.text("toast"), kWrongPin);
            EXPECT_EQ(stars(), " ");
        }
        // Each pass shows a new lock, so the count covers just the three entries typed on it.
        EXPECT_EQ(toastsOn(*pin->view()), 3);
    }
}

TEST_F(LoginPinTest, DigitsAfterTheRightSixthGrowTheLabelAndAreNotCompared) {
    lock("123456");
    typeDigits("123456");
    auto tabBar = pin->presentedViewController();
    ASSERT_EQ(presentedOver(*pin), "MainTabBarController");
    // Quick taps that land before the tab bar covers the keypad.
    for (const auto& key : {pin->btn7, pin->btn8, pin->btn1}) {
        // The key is tapped directly because the tab bar is already on top, where the driver would
        // look for it.
        ASSERT_TRUE(key->userTap());
        driver->runUntilIdle();
    }
    // Six digits plus three late ones make nine stars.
    EXPECT_EQ(pin->StarLabel->text(), " *********");
    EXPECT_EQ(toastsOn(*pin->view()), 0);
    // The same controller is still presented, so the extra digits did not open a second tab bar.
    EXPECT_EQ(pin->presentedViewController(), tabBar);
}

TEST_F(LoginPinTest, CancelStartsTheSessionOverAndLeavesThisEntryBeneath) {
    // Both replies are set up before Cancel is tapped, since the tap leads straight to the splash
    // and its token request.
    service().on("login", Reply::json({{"ok", "true"}, {"token", "t-1"}}));
    service().on("panel_status", Reply::json({{"ok", "true"}, {"timer", 0}}));
    StoredSettings::write("42", StoredSettings::userId);
    StoredSettings::write("2", StoredSettings::loginType);
    auto& screen = lock("123456");
    typeDigits("123");
    {
        // The splash stays while its token request is out.
        support::HeldReplies token("login");
        screen.tap("btnCancel");
        // Waiting until the request is held fixes the moment of the checks below; the reply is let
        // go when the block ends.
        ASSERT_TRUE(token.waitUntilHeld());
        EXPECT_EQ(screen.screenName(), "SplashViewController");
        EXPECT_EQ(presentedOver(*pin), "SplashViewController");
    }
    screen.settle();
    // Start-up routes to the lock again: a new one, with no digits.
    EXPECT_EQ(service().count("login"), 1u);
    EXPECT_EQ(service().count("panel_status"), 1u);
    auto again = screen.topController<LoginPinViewController>();
    // pin still owns the old lock, so its address cannot have been reused and unequal pointers
    // prove a new controller.
    EXPECT_NE(again, pin);
    EXPECT_EQ(stars(), " ");
    EXPECT_EQ(pin->StarLabel->text(), " ***");
    // The new entry is whole on its own: six digits of its own open the tab bar.
    typeDigits("123456");
    EXPECT_EQ(screen.screenName(), "MainTabBarController");
    EXPECT_EQ(presentedOver(*again), "MainTabBarController");
}

TEST_F(LoginPinTest, TheFingerprintPictureOpensTheFingerprintOption) {
    auto& screen = lock("123456");
    typeDigits("12");
    screen.tap("btnFinger");
    EXPECT_EQ(screen.screenName(), "SplashFingerViewController");
    EXPECT_EQ(presentedOver(*pin), "SplashFingerViewController");
    EXPECT_EQ(pin->StarLabel->text(), " **");
    // Opening the option from a half-typed entry sends nothing to the service.
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(LoginPinTest, KeysAndThePictureGetWhiteRoundedBorders) {
    lock("123456");
    // Held as plain views so that the keys and the picture can share one loop.
    const std::vector<std::shared_ptr<platform::View>> framed = {
        pin->btn0, pin->btn1, pin->btn2, pin->btn3, pin->btn4,      pin->btn5,
        pin->btn6, pin->btn7, pin->btn8, pin->btn9, pin->btnCancel, pin->btnFinger};
    for (const auto& view : framed) {
        SCOPED_TRACE(view->identifier());
        EXPECT_EQ(view->layer()->borderWidth(), 1);
        EXPECT_EQ(view->layer()->borderColor(), platform::Color::white());
        EXPECT_EQ(view->layer()->cornerRadius(), 5);
    }
    // The picture is tapped like a key, so it must accept touches.
    EXPECT_TRUE(pin->btnFinger->isUserInteractionEnabled());
}

}  // namespace
