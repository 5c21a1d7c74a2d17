#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/shell/Preferences.h"
#include "app/shell/SaveData.h"
#include "app/shell/Session.h"
#include "app/shell/SplashTimerViewController.h"
#include "app/shell/SplashViewController.h"
#include "app/shell/StoredSettings.h"
#include "tests/shell/ScreenChecks.h"
#include "tests/shell/ShellFixture.h"

using shellcheck::assetOf;
using shellcheck::presentedOver;
using support::Reply;
using support::service;

namespace {

class CountdownTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The splash screen presented at the end asks the service again; a signed-in member
        // with no lock stored keeps it on screen.
        service().on("login", Reply::json({{"ok", "true"}, {"token", "t-1"}}));
        service().on("panel_status", Reply::json({{"ok", "true"}, {"timer", 0}}));
        StoredSettings::write("42", StoredSettings::userId);
    }

    // The countdown as start-up leaves it: both hand-over values written, then the screen.
    support::ScreenDriver& countdown(const std::string& timer,
                                     const std::string& message = "Back soon") {
        SaveData::timer = timer;
        SaveData::message = message;
        auto& screen = show<SplashTimerViewController>("SplashStoryboard", "timerViewController");
        timerScreen = std::dynamic_pointer_cast<SplashTimerViewController>(
            screen.window()->rootViewController());
        return screen;
    }

    // What the end of a countdown leaves behind.
    void expectEnded() {
        EXPECT_EQ(timerScreen->timerTime->text(), "");
        EXPECT_EQ(SaveData::timer, "");
        EXPECT_EQ(SaveData::message, "");
        EXPECT_EQ(presentedOver(*timerScreen), "SplashViewController");
    }

    std::shared_ptr<SplashTimerViewController> timerScreen;
};

TEST_F(CountdownTest, CountsDownASecondApartThenStartsOver) {
    auto& screen = countdown("5", "Upgrading, back in a moment");
    EXPECT_EQ(screen.text("timerText"), "Upgrading, back in a moment");
    EXPECT_EQ(screen.text("timerTime"), "0:00:05");
    std::string shown = "0:00:05";
    for (const char* next : {"0:00:04", "0:00:03", "0:00:02", "0:00:01"}) {
        screen.advance(std::chrono::milliseconds(950));
        EXPECT_EQ(screen.text("timerTime"), shown);
        screen.advance(std::chrono::milliseconds(50));
        EXPECT_EQ(screen.text("timerTime"), next);
        shown = next;
    }
    screen.advance(std::chrono::milliseconds(950));
    EXPECT_EQ(screen.text("timerTime"), "0:00:01");
    EXPECT_EQ(presentedOver(*timerScreen), "none");
    // Read once at loading; emptied only at the end.
    EXPECT_EQ(SaveData::timer, "5");
    EXPECT_EQ(SaveData::message, "Upgrading, back in a moment");

    screen.advance(std::chrono::milliseconds(50));
    expectEnded();
    screen.settle();
    EXPECT_EQ(screen.screenName(), "SplashViewController");
    EXPECT_EQ(service().count("panel_status"), 1u);

    // The timer is stopped: no further tick and no second restart.
    screen.advance(5).settle();
    EXPECT_EQ(timerScreen->timerTime->text(), "");
    EXPECT_EQ(service().count("login"), 1u);
}

TEST_F(CountdownTest, AnEmptyMessageShowsNothingAndTheCountGoesOn) {
    auto& screen = countdown("2", "");
    EXPECT_EQ(screen.text("timerText"), "");
    EXPECT_EQ(screen.text("timerTime"), "0:00:02");
    screen.advance(1);
    EXPECT_EQ(screen.text("timerTime"), "0:00:01");
    screen.advance(1);
    expectEnded();
}

struct FormatCase {
    const char* timer;
    const char* first;
    const char* second;  // a second later
};

class CountdownFormatTest : public CountdownTest,
                            public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CountdownFormatTest, ShowsHoursMinutesAndSeconds) {
    const auto& c = GetParam();
    auto& screen = countdown(c.timer);
    EXPECT_EQ(screen.text("timerTime"), c.first);
    screen.advance(1);
    EXPECT_EQ(screen.text("timerTime"), c.second);
}

INSTANTIATE_TEST_SUITE_P(Times, CountdownFormatTest,
                         ::testing::Values(FormatCase{"3600", "1:00:00", "0:59:59"},
                                           FormatCase{"3725", "1:02:05", "1:02:04"},
                                           FormatCase{"59", "0:00:59", "0:00:58"},
                                           FormatCase{"36000", "10:00:00", "9:59:59"},
                                           FormatCase{"600", "0:10:00", "0:09:59"},
                                           FormatCase{"61", "0:01:01", "0:01:00"},
                                           FormatCase{"86400", "24:00:00", "23:59:59"},
                                           FormatCase{"+7", "0:00:07", "0:00:06"}));

TEST_F(CountdownTest, MinusOneShowsOnlyTheMessage) {
    auto& screen = countdown("-1", "Closed until further notice");
    EXPECT_EQ(screen.text("timerText"), "Closed until further notice");
    EXPECT_EQ(screen.text("timerTime"), "");
    EXPECT_EQ(platform::MainLoop::shared().pendingTimers(), 0u);
    screen.advance(10).settle();
    EXPECT_EQ(screen.screenName(), "SplashTimerViewController");
    EXPECT_EQ(screen.text("timerTime"), "");
    EXPECT_EQ(SaveData::timer, "-1");
    EXPECT_EQ(SaveData::message, "Closed until further notice");
    EXPECT_TRUE(service().requests().empty());
}

// Nothing left to count: the first tick, at loading, ends the countdown.
class CountdownEndsAtOnceTest : public CountdownTest,
                                public ::testing::WithParamInterface<const char*> {};

// The splash screen comes at once; it asks the service again only a second later.
TEST_P(CountdownEndsAtOnceTest, AtLoading) {
    countdown(GetParam());
    expectEnded();
    driver->settle();
    EXPECT_TRUE(service().requests().empty());
    driver->advance(std::chrono::milliseconds(999)).settle();
    EXPECT_TRUE(service().requests().empty());
    driver->advance(std::chrono::milliseconds(1)).settle();
    EXPECT_EQ(service().count("panel_status"), 1u);
    driver->advance(3).settle();
    EXPECT_EQ(service().count("login"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Values, CountdownEndsAtOnceTest,
                         ::testing::Values("0", "-5", "-2", "-3600", "-9223372036854775807"));

TEST_F(CountdownTest, TheMostNegativeTimeEndsAtOnceWithoutOverflow) {
    countdown("-9223372036854775808");
    expectEnded();
    driver->advance(3).settle();
    EXPECT_EQ(service().count("login"), 1u);
}

// A service that keeps sending a time that ends the countdown at once is asked again a
// second apart, three times in a row; then the splash screen tells the member to try later
// and asks again after the long pause.
TEST_F(CountdownTest, CountdownsThatEndAtOnceStartOverThreeTimesInARowThenAfterAPause) {
    service().on("panel_status", Reply::json({{"ok", "true"}, {"timer", -5}}));
    auto& screen = countdown("-5");
    for (std::size_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        screen.settle();
        EXPECT_EQ(service().count("panel_status"), round - 1);
        screen.advance(1).settle();
        EXPECT_EQ(service().count("panel_status"), round);
    }
    ASSERT_EQ(screen.screenName(), "SplashViewController");
    EXPECT_EQ(screen.text("toast"), "Please try again later!");
    screen.advance(Session::kFirstLongPause - 0.001).settle();
    EXPECT_EQ(service().count("panel_status"), 3u);
    EXPECT_EQ(service().count("login"), 3u);
    EXPECT_EQ(screen.screenName(), "SplashViewController");
    screen.advance(0.001).settle();
    EXPECT_EQ(service().count("login"), 4u);
    EXPECT_EQ(service().count("panel_status"), 4u);

    // The stack of screens does not grow with it: each restart lets the screens of the one
    // before go, and the last splash screen lies over the first screen alone.
    int depth = 0;
    for (auto at = timerScreen->presentedViewController(); at; at = at->presentedViewController())
        ++depth;
    EXPECT_EQ(depth, 1);
}

// "In a row": a countdown that runs, or a start that goes on to route the member, begins the
// count afresh.
TEST_F(CountdownTest, ACountdownThatRunsBeginsTheCountAfresh) {
    for (int timer : {-5, -5, 2, -5, -5, -5})
        service().then("panel_status", Reply::json({{"ok", "true"}, {"timer", timer}}));
    service().on("panel_status", Reply::json({{"ok", "true"}, {"timer", -5}}));
    auto& screen = countdown("-5");
    screen.advance(1).settle();  // the first panel status: -5
    screen.advance(1).settle();  // -5
    screen.advance(1).settle();  // 2: a countdown that runs two seconds
    EXPECT_EQ(service().count("panel_status"), 3u);
    EXPECT_EQ(screen.text("timerTime"), "0:00:02");
    screen.advance(2).settle();  // its end starts over at once
    EXPECT_EQ(service().count("panel_status"), 4u);
    for (std::size_t round = 5; round <= 7; ++round) screen.advance(1).settle();
    EXPECT_EQ(service().count("panel_status"), 7u);
    EXPECT_EQ(screen.screenName(), "SplashViewController");
    EXPECT_EQ(screen.text("toast"), "Please try again later!");
    screen.advance(5).settle();
    EXPECT_EQ(service().count("panel_status"), 7u);
}

// "In a row" also means close together: restarts long ago do not count against a new one.
TEST_F(CountdownTest, ARestartLongAfterTheLastBeginsTheCountAfresh) {
    for (const bool longAgo : {false, true}) {
        SCOPED_TRACE(longAgo);
        service().reset();
        service().on("login", Reply::json({{"ok", "true"}, {"token", "t-1"}}));
        service().on("panel_status", Reply::json({{"ok", "true"}, {"timer", 0}}));
        Session::shared().resetForTesting();
        Session::shared().setInARowForTesting(
            Session::kQuickStartsInARow, clock->now() - std::chrono::seconds(longAgo ? 11 : 9));
        auto& screen = countdown("-5");
        screen.advance(1).settle();
        EXPECT_EQ(service().count("panel_status"), longAgo ? 1u : 0u);
        EXPECT_EQ(screen.isShowing("toast"), !longAgo);
    }
}

TEST_F(CountdownTest, TheQrToggleFlipsWithoutDisturbingTheCount) {
    auto& screen = countdown("4");
    screen.advance(1);
    EXPECT_EQ(screen.text("timerTime"), "0:00:03");
    screen.tap("btnQR");
    EXPECT_EQ(assetOf(*timerScreen->imageLogo), "qrcode");
    EXPECT_EQ(screen.text("timerTime"), "0:00:03");
    screen.advance(1);
    EXPECT_EQ(screen.text("timerTime"), "0:00:02");
    screen.tap("btnQrText");
    EXPECT_EQ(assetOf(*timerScreen->imageLogo), "logo_splash");
    screen.tap("btnQR");
    EXPECT_EQ(screen.text("btnQrText"), "Scan this code whit your phone");
    screen.advance(1);
    EXPECT_EQ(screen.text("timerTime"), "0:00:01");
    EXPECT_EQ(presentedOver(*timerScreen), "none");
    screen.advance(1);
    expectEnded();
}

}  // namespace
