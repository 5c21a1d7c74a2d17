#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/screen/TemplateScreens.h"
#include "app/shell/Functions.h"
#include "app/shell/LoginPinViewController.h"
#include "app/shell/SaveData.h"
#include "app/shell/Session.h"
#include "app/shell/SplashViewController.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/SettingsWriteLog.h"

using nlohmann::json;
using support::Reply;
using support::service;

namespace {

const json kStartupTokenOk = {{"ok", "true"}, {"token", "tok-1"}, {"result", json::array()}};
const json kPanelOk = {{"ok", "true"}, {"timer", 0}, {"message", ""}, {"result", json::array()}};

class StartupTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        service().on("login", Reply::json(kStartupTokenOk));
        service().on("panel_status", Reply::json(kPanelOk));
        // The tab bar's first screen asks for the dashboard.
        service().on("dashboard", Reply::json({{"ok", "true"}, {"result", json::array()}}));
    }

    support::ScreenDriver& start() {
        auto& screen = show<SplashViewController>("SplashStoryboard", "splashLoading");
        screen.settle();
        return screen;
    }

    std::vector<std::string> wire() {
        std::vector<std::string> kinds;
        for (const auto& r : service().requests()) kinds.push_back(r.reqType);
        return kinds;
    }
};

TEST_F(StartupTest, AsksForATokenThenThePanelStatusWithIt) {
    support::SettingsWriteLog log;
    start();
    const std::vector<support::SettingsWriteLog::Write> stored = {{"TOKEN", "tok-1"}};
    EXPECT_EQ(log.writes(), stored);
    EXPECT_TRUE(log.writesOffMain().empty());
    auto requests = service().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].json, (json{{"req_type", "login"},
                                      {"username", "android"},
                                      {"password", Functions::setting("password")}}));
    EXPECT_EQ(requests[1].json, (json{{"req_type", "panel_status"}, {"token", "tok-1"}}));
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "tok-1");
}

TEST_F(StartupTest, RoutesByTheStoredMember) {
    struct Case {
        const char* userId;
        const char* loginType;
        const char* screen;
    };
    for (const auto& c :
         {Case{"", "", "SplashBtnViewController"}, Case{"", "2", "SplashBtnViewController"},
          Case{"42", "0", "MainTabBarController"}, Case{"42", "1", "SignInViewController"},
          Case{"42", "2", "LoginPinViewController"}, Case{"42", "3", "SplashFingerViewController"},
          Case{"42", "", "SplashViewController"}, Case{"42", "7", "SplashViewController"}}) {
        SCOPED_TRACE(std::string(c.userId) + "/" + c.loginType);
        StoredSettings::write(c.userId, StoredSettings::userId);
        StoredSettings::write(c.loginType, StoredSettings::loginType);
        auto& screen = start();
        EXPECT_EQ(screen.screenName(), c.screen);
        EXPECT_FALSE(screen.isShowing("toast"));
    }
}

TEST_F(StartupTest, APauseOpensTheCountdown) {
    struct Case {
        json timer;
        const char* screen;
        const char* saved;
    };
    for (const auto& c :
         {Case{30, "SplashTimerViewController", "30"}, Case{-1, "SplashTimerViewController", "-1"},
          Case{0, "SplashBtnViewController", "0"}, Case{"30", "SplashBtnViewController", "0"},
          Case{9223372036854775807, "SplashTimerViewController", "9223372036854775807"},
          // Beyond a signed 64-bit integer: no time the countdown could hold, so no pause.
          Case{1e300, "SplashBtnViewController", "0"},
          Case{18446744073709551615u, "SplashBtnViewController", "0"}}) {
        SCOPED_TRACE(c.timer.dump());
        SaveData::resetForTesting();
        service().on("panel_status",
                     Reply::json({{"ok", "true"}, {"timer", c.timer}, {"message", "Upgrading"}}));
        auto& screen = start();
        EXPECT_EQ(screen.screenName(), c.screen);
        EXPECT_EQ(SaveData::timer, c.saved);
    }
    EXPECT_EQ(SaveData::timer, "0");
}

TEST_F(StartupTest, TheCountdownGetsTheMessage) {
    service().on("panel_status",
                 Reply::json({{"ok", "true"}, {"timer", 5}, {"message", "Upgrading"}}));
    auto& screen = start();
    EXPECT_EQ(SaveData::message, "Upgrading");
    EXPECT_EQ(screen.text("timerText"), "Upgrading");
}

TEST_F(StartupTest, ClientFailuresAskTheMemberToLeave) {
    struct Case {
        Reply reply;
        const char* toast;
    };
    for (const auto& c :
         {Case{Reply::json(kPanelOk, 500),
               "Can't connect to server! please check your internet connection.\nPlease exit "
               "Application!"},
          Case{Reply::raw("oops"), "unknown error! code: 1\nPlease exit Application!"},
          Case{Reply::json(refused("2", "Bad")), "Bad\n\nPlease exit Application!"}}) {
        SCOPED_TRACE(c.toast);
        service().on("panel_status", c.reply);
        auto& screen = start();
        EXPECT_EQ(screen.screenName(), "SplashViewController");
        EXPECT_EQ(screen.text("toast"), c.toast);
    }
}

TEST_F(StartupTest, OtherCodesShowTheMessageAlone) {
    service().on("panel_status", Reply::json(refused("0777", "Closed for today")));
    auto& screen = start();
    EXPECT_EQ(screen.text("toast"), "Closed for today\n");
    EXPECT_EQ(wire(), (std::vector<std::string>{"login", "panel_status"}));
}

TEST_F(StartupTest, AJsonArrayShowsAnEmptyToast) {
    service().on("panel_status", Reply::raw("[]"));
    EXPECT_EQ(start().text("toast"), "");
}

TEST_F(StartupTest, SessionCodesStartOverInPlace) {
    for (const char* code : {"0104", "0003", "0004"}) {
        SCOPED_TRACE(code);
        service().reset();
        service().on("login", Reply::json(kStartupTokenOk));
        service().then("panel_status", Reply::json(refused(code)));
        service().on("panel_status", Reply::json(kPanelOk));
        StoredSettings::write("42", StoredSettings::userId);
        StoredSettings::write("2", StoredSettings::loginType);
        auto& screen = start();
        EXPECT_EQ(wire(),
                  (std::vector<std::string>{"login", "panel_status", "login", "panel_status"}));
        EXPECT_EQ(screen.screenName(), "LoginPinViewController");
        EXPECT_EQ(StoredSettings::read(StoredSettings::userId), "42");
    }
}

TEST_F(StartupTest, SignedOutCodesClearTheMemberThenStartOver) {
    for (const char* code : {"0201", "0103"}) {
        SCOPED_TRACE(code);
        service().reset();
        service().on("login", Reply::json(kStartupTokenOk));
        service().then("panel_status", Reply::json(refused(code)));
        service().on("panel_status", Reply::json(kPanelOk));
        StoredSettings::write("42", StoredSettings::userId);
        StoredSettings::write("0", StoredSettings::loginType);
        StoredSettings::write("Ann", StoredSettings::userName);
        auto& screen = start();
        EXPECT_EQ(wire(),
                  (std::vector<std::string>{"login", "panel_status", "login", "panel_status"}));
        EXPECT_EQ(screen.screenName(), "SplashBtnViewController");
        EXPECT_EQ(StoredSettings::read(StoredSettings::userId), "");
        EXPECT_EQ(StoredSettings::read(StoredSettings::loginType), "0");
        EXPECT_EQ(StoredSettings::read(StoredSettings::userName), "Ann");
    }
}

TEST_F(StartupTest, StartingOverIsBounded) {
    service().on("panel_status", Reply::json(refused("0003")));
    auto& screen = start();
    const auto starts = 1 + SplashViewController::kMaxStartsOver;
    EXPECT_EQ(service().count("login"), static_cast<std::size_t>(starts));
    EXPECT_EQ(service().count("panel_status"), static_cast<std::size_t>(starts));
    EXPECT_EQ(screen.text("toast"), "Please try again later!");
}

// A splash screen whose own tries are spent (a token refused every time, or a panel status that
// keeps starting over) tells the member to try later and tries afresh after the long pause,
// which doubles while the service keeps refusing; once the service answers, the member is in.
TEST_F(StartupTest, SpentTriesAreTakenUpAgainAfterAGrowingPause) {
    struct Case {
        const char* reqType;
        json refusal;
    };
    for (const auto& c : {Case{"login", refused("0005")}, Case{"panel_status", refused("0003")}}) {
        SCOPED_TRACE(c.reqType);
        Session::shared().resetForTesting();
        service().reset();
        service().on("login", Reply::json(kStartupTokenOk));
        service().on("panel_status", Reply::json(kPanelOk));
        service().on(c.reqType, Reply::json(c.refusal));
        auto& screen = start();
        auto toldToTryLater = [&] {
            for (int second = 0; second < 10; ++second) {
                if (screen.isShowing("toast") && screen.text("toast") == "Please try again later!")
                    return true;
                screen.advance(1).settle();
            }
            return false;
        };
        for (const double pause : {Session::kFirstLongPause, 2 * Session::kFirstLongPause}) {
            SCOPED_TRACE(pause);
            ASSERT_TRUE(toldToTryLater());
            const auto asked = service().count(c.reqType);
            screen.advance(pause - 0.001).settle();
            EXPECT_EQ(service().count(c.reqType), asked);
            if (pause > Session::kFirstLongPause) {
                service().on(
                    c.reqType,
                    Reply::json(c.reqType == std::string("login") ? kStartupTokenOk : kPanelOk));
            }
            screen.advance(0.001).settle();
            EXPECT_GT(service().count(c.reqType), asked);
        }
        EXPECT_EQ(screen.screenName(), "SplashBtnViewController");
    }
}

// A service that answers "0104" to every dashboard, from the first start on: the first restart
// goes at once, the next ones a second after the one before, then the member is told to try
// later and the start after them waits the long pause.
TEST_F(StartupTest, TheFirstRestartGoesAtOnceAndTheOnesInARowAfterItArePaced) {
    StoredSettings::write("42", StoredSettings::userId);
    StoredSettings::write("0", StoredSettings::loginType);
    service().on("dashboard", Reply::json(refused("0104")));
    auto& screen = start();
    // The start and the restart, with no time passed.
    EXPECT_EQ(service().count("login"), 2u);
    std::size_t logins = 2;
    for (int paced = 1; paced <= Session::kQuickStartsInARow; ++paced) {
        SCOPED_TRACE(paced);
        EXPECT_EQ(screen.screenName(), "SplashViewController");
        screen.advance(Session::kQuickPause - 0.001).settle();
        EXPECT_EQ(service().count("login"), logins);
        screen.advance(0.001).settle();
        EXPECT_EQ(service().count("login"), ++logins);
    }
    EXPECT_EQ(screen.screenName(), "SplashViewController");
    EXPECT_EQ(screen.text("toast"), "Please try again later!");
    screen.advance(Session::kFirstLongPause - 0.001).settle();
    EXPECT_EQ(service().count("login"), logins);
    screen.advance(0.001).settle();
    EXPECT_EQ(service().count("login"), logins + 1);
    EXPECT_EQ(screen.window()->presentationStack().size(), 2u);
}

// A service that answers "0104" to every dashboard: each answer starts the session over, and
// the new start's tab bar asks for the dashboard again. The starts come a second apart at the
// most a few times, the member is told to try later, and every start's screens are let go.
// The next start comes after the long pause, and once the service answers again the member is
// in. Which replies come first varies; the bounds hold in every order.
TEST_F(StartupTest, AServiceThatRestartsEveryDashboardIsAskedABoundedNumberOfTimes) {
    StoredSettings::write("42", StoredSettings::userId);
    StoredSettings::write("0", StoredSettings::loginType);
    service().on("dashboard", Reply::json(refused("0104")));
    std::weak_ptr<platform::ViewController> firstTabBar;
    {
        support::HeldReplies held("dashboard");
        auto& screen = show<SplashViewController>("SplashStoryboard", "splashLoading");
        ASSERT_TRUE(screen.runUntil([&] { return screen.screenName() == "MainTabBarController"; }));
        firstTabBar = screen.window()->topViewController();
        ASSERT_TRUE(held.waitUntilHeld());
    }
    auto& screen = *driver;
    auto triedLater = [&] {
        return screen.screenName() == "SplashViewController" && screen.isShowing("toast") &&
               screen.text("toast") == "Please try again later!";
    };
    // Checked as soon as each second's work is done: the long pause counts from there.
    screen.settle();
    for (int second = 0; second < 20 && !triedLater(); ++second) screen.advance(1).settle();
    ASSERT_TRUE(triedLater());

    // The first start, the one at once, and the paced ones; each asks for the dashboard twice
    // (at loading and at its appearance).
    const std::size_t starts = 2 + SplashViewController::kMaxStartsOver;
    EXPECT_LE(service().count("login"), starts);
    EXPECT_LE(service().count("panel_status"), starts);
    EXPECT_LE(service().count("dashboard"), 2 * starts);
    EXPECT_EQ(screen.window()->presentationStack().size(), 2u);  // the first splash and the last
    EXPECT_TRUE(firstTabBar.expired());

    const auto asked = service().requests().size();
    screen.advance(Session::kFirstLongPause - 0.001).settle();
    EXPECT_EQ(service().requests().size(), asked);
    EXPECT_EQ(screen.screenName(), "SplashViewController");
    EXPECT_EQ(screen.window()->presentationStack().size(), 2u);

    service().on("dashboard", Reply::json({{"ok", "true"}, {"result", json::array()}}));
    screen.advance(0.001).settle();
    EXPECT_EQ(screen.screenName(), "MainTabBarController");
    EXPECT_EQ(screen.window()->presentationStack().size(), 3u);
}

// One session code answered to both of a tab bar's dashboards starts the session over once,
// whichever answer is handled first: the other reaches a tab bar that the restart let go, whose
// session is over already, and starts nothing over.
struct LateRefusalCase {
    const char* code;
    const char* screenAfter;  // where the one new start leads
    const char* userIdAfter;
    std::size_t dashboards;
};

void PrintTo(const LateRefusalCase& c, std::ostream* out) {
    *out << c.code;
}

class LateRefusalTest : public StartupTest,
                        public ::testing::WithParamInterface<LateRefusalCase> {};

TEST_P(LateRefusalTest, AScreenLetGoByARestartStartsNothingOver) {
    const auto& c = GetParam();
    StoredSettings::write("42", StoredSettings::userId);
    StoredSettings::write("0", StoredSettings::loginType);
    service().then("dashboard", Reply::json(refused(c.code)));
    service().then("dashboard", Reply::json(refused(c.code)));
    {
        support::HeldReplies held("dashboard");
        auto& screen = show<SplashViewController>("SplashStoryboard", "splashLoading");
        ASSERT_TRUE(screen.runUntil([&] { return screen.screenName() == "MainTabBarController"; }));
        ASSERT_TRUE(held.waitUntilHeld(2));
    }
    auto& screen = *driver;
    // The new start runs to its end, and no second restart follows it: one would let it go and
    // take its place.
    screen.settle().advance(Session::kQuickPause).settle();
    EXPECT_EQ(Session::shared().generation(), 1u);
    EXPECT_EQ(service().count("login"), 2u);
    EXPECT_EQ(service().count("panel_status"), 2u);
    EXPECT_EQ(service().count("dashboard"), c.dashboards);
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), c.userIdAfter);
    EXPECT_EQ(screen.screenName(), c.screenAfter);
    EXPECT_FALSE(screen.isShowing("toast"));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LateRefusalTest,
    ::testing::Values(LateRefusalCase{"0104", "MainTabBarController", "42", 4},
                      LateRefusalCase{"0201", "SplashBtnViewController", "", 2},
                      LateRefusalCase{"0103", "SplashBtnViewController", "", 2}));

TEST_F(StartupTest, ARefusedTokenIsAskedAgainASecondLaterWithinABound) {
    service().on("login", Reply::json(refused("0005")));
    auto& screen = start();
    EXPECT_EQ(service().count("login"), 1u);
    for (int attempt = 2; attempt <= SplashViewController::kMaxTokenRequests; ++attempt) {
        screen.advance(0.9).settle();
        EXPECT_EQ(service().count("login"), static_cast<std::size_t>(attempt - 1));
        screen.advance(0.1).settle();
        EXPECT_EQ(service().count("login"), static_cast<std::size_t>(attempt));
    }
    EXPECT_EQ(screen.text("toast"), "Please try again later!");
    screen.advance(5).settle();
    EXPECT_EQ(service().count("login"),
              static_cast<std::size_t>(SplashViewController::kMaxTokenRequests));
    EXPECT_EQ(service().count("panel_status"), 0u);
}

TEST_F(StartupTest, ATokenRefusedAsAClientFailureIsNotAskedAgain) {
    service().on("login", Reply::raw("", 503));
    auto& screen = start();
    EXPECT_EQ(screen.text("toast"),
              "Can't connect to server! please check your internet connection.\nPlease exit "
              "Application!");
    screen.advance(5).settle();
    EXPECT_EQ(service().count("login"), 1u);
}

TEST_F(StartupTest, AGoodTokenReplyWithoutATokenStoresTheEmptyText) {
    StoredSettings::write("old", StoredSettings::token);
    service().on("login", Reply::json({{"ok", "true"}}));
    start();
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "");
    auto panel = service().requests("panel_status");
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_EQ(panel[0].json->at("token"), "");
}

TEST_F(StartupTest, ToastsFadeOnTheirOwnSchedule) {
    service().on("panel_status", Reply::json(refused("0777", "One")));
    auto& screen = start();
    auto splash = screen.topController<SplashViewController>();
    screen.advance(2);
    splash->showToast("Two");
    screen.runUntilIdle();
    auto count = [&] {
        int n = 0;
        for (const auto& v : splash->view()->subviews()) n += v->identifier() == "toast";
        return n;
    };
    EXPECT_EQ(count(), 2);
    // Clear of the first one's removal at 4.1 s, and of the second's at 6.1 s.
    screen.advance(2.2);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(screen.text("toast"), "Two");
    screen.advance(2);
    EXPECT_EQ(count(), 0);
}

// The toast's three sizes, each where its screen puts it, on a screen of another size than
// the default one so that its place is measured from the actual bounds.
struct ToastCase {
    const char* screen;
    const char* text;
    double width, height, above;
    int lines;
};

void PrintTo(const ToastCase& c, std::ostream* out) {
    *out << c.screen;
}

class ToastLookTest : public StartupTest, public ::testing::WithParamInterface<ToastCase> {
  protected:
    static constexpr double kWidth = 320, kHeight = 568;

    void SetUp() override {
        StartupTest::SetUp();
        platform::Application::shared().setScreenBounds({0, 0, kWidth, kHeight});
    }

    // The screen, brought to show its toast the way a member meets it.
    support::ScreenDriver& raise(const std::string& screen) {
        if (screen == "SplashViewController") {
            service().on("panel_status", Reply::json(refused("0777", "Closed")));
            return start();
        }
        if (screen == "LoginPinViewController") {
            StoredSettings::write("123456", StoredSettings::loginPin);
            auto& lock =
                show<LoginPinViewController>("LoginPinStoryBoard", "loginPinViewController");
            for (const char* key : {"btn6", "btn5", "btn4", "btn3", "btn2", "btn1"}) lock.tap(key);
            return lock;
        }
        return show<::ViewController>("MainPageStoryboard", "viewController").tap("click1");
    }
};

TEST_P(ToastLookTest, SitsAboveTheBottomAndGoesAfterFourSeconds) {
    const auto& c = GetParam();
    auto& screen = raise(c.screen);
    ASSERT_EQ(screen.screenName(), c.screen);
    auto toast = screen.find<platform::Label>("toast");
    EXPECT_EQ(toast->text(), c.text);
    EXPECT_EQ(toast->superview(), screen.screenController()->view());
    EXPECT_EQ(toast->frame(),
              platform::Rect(kWidth / 2 - c.width / 2, kHeight - c.above, c.width, c.height));
    EXPECT_EQ(toast->numberOfLines(), c.lines);
    EXPECT_EQ(toast->font(), platform::Font::system(12));
    EXPECT_EQ(toast->backgroundColor(), platform::Color::black(0.6));
    EXPECT_EQ(toast->textColor(), platform::Color::white());
    EXPECT_EQ(toast->textAlignment(), platform::TextAlignment::center);
    EXPECT_EQ(toast->layer()->cornerRadius(), 10);
    EXPECT_TRUE(toast->clipsToBounds());
    EXPECT_EQ(toast->alpha(), 1);

    screen.advance(3.9);
    EXPECT_TRUE(screen.isShowing("toast"));
    screen.advance(0.3);  // past the fade's end at 4.1 s
    EXPECT_FALSE(screen.isShowing("toast"));
    EXPECT_EQ(toast->superview(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ToastLookTest,
    ::testing::Values(ToastCase{"SplashViewController", "Closed\n", 150, 35, 100, 1},
                      ToastCase{"LoginPinViewController", "Login Pin is wrong!", 300, 70, 130, 4},
                      ToastCase{"ViewController", "Your Toast Message", 150, 35, 100, 1}));

}  // namespace
