#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/screen/ServiceScreen.h"
#include "app/screen/Toast.h"
#include "app/shell/Restart.h"
#include "app/shell/Session.h"
#include "app/shell/SplashViewController.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/SettingsWriteLog.h"

using nlohmann::json;
using support::Reply;
using support::service;

namespace {

// Two operations of a screen, "first_op" and "second_op", each with its own tag.
template <const char* kReqType>
struct TestSend {
    std::string req_type = kReqType;
    std::string token = StoredSettings::read(StoredSettings::token);
    std::string name;
    platform::json::Object toJson() const {
        return {{"req_type", req_type}, {"token", token}, {"name", name}};
    }
};

struct TestReceived : ReplyRecord {
    void read(const ReplyFields&) {}
};

constexpr char kFirst[] = "first_op";
constexpr char kSecond[] = "second_op";
constexpr RequestTag kFirstTag{"first"};
constexpr RequestTag kSecondTag{"second"};

// A screen with a name field and two requests, handed over synchronously as the signed-in
// screens do.
class LadderScreen : public ServiceScreen {
  public:
    std::string className() const override { return "LadderScreen"; }

    void loadView() override {
        auto root =
            std::make_shared<platform::View>(platform::Application::shared().screenBounds());
        textFieldName = std::make_shared<platform::TextField>(platform::Rect{20, 100, 335, 40});
        textFieldName->setIdentifier("textFieldName");
        root->addSubview(textFieldName);
        setView(root);
    }

    void sendFirst() {
        ++firstActions;
        if (textFieldName->text().empty()) {
            showToast("Please enter your name!");
            return;
        }
        TestSend<kFirst> record;
        record.name = textFieldName->text();
        envelope::request<TestReceived>(record.toJson(), sharedAs<LadderScreen>(),
                                        &LadderScreen::deliverFirst, &LadderScreen::handleFirst);
    }
    void sendSecond() {
        ++secondActions;
        TestSend<kSecond> record;
        envelope::request<TestReceived>(record.toJson(), sharedAs<LadderScreen>(),
                                        &LadderScreen::deliverSecond, &LadderScreen::handleSecond);
    }

    void deliverFirst(TestReceived reply) {
        envelope::handOver(envelope::HandOver::sync, sharedAs<LadderScreen>(),
                           &LadderScreen::handleFirst, std::move(reply));
    }
    void handleFirst(const TestReceived& reply) {
        if (accepted(reply, kFirstTag)) ++firstSuccesses;
    }
    void deliverSecond(TestReceived reply) {
        envelope::handOver(envelope::HandOver::sync, sharedAs<LadderScreen>(),
                           &LadderScreen::handleSecond, std::move(reply));
    }
    void handleSecond(const TestReceived& reply) {
        if (accepted(reply, kSecondTag)) ++secondSuccesses;
    }

    void showToast(const std::string& text) override {
        toastsOnMain = toastsOnMain && platform::MainLoop::shared().isMainThread();
        ::showToast(*view(), text, ToastSize::standard);
    }
    bool repeatAction(const std::string& tag) override {
        actionsOnMain = actionsOnMain && platform::MainLoop::shared().isMainThread();
        if (tag == kFirstTag)
            sendFirst();
        else if (tag == kSecondTag && secondRepeats)
            sendSecond();
        else
            return false;
        return true;
    }

    std::shared_ptr<platform::TextField> textFieldName;
    int firstActions = 0, secondActions = 0, firstSuccesses = 0, secondSuccesses = 0;
    bool toastsOnMain = true, actionsOnMain = true;
    bool secondRepeats = true;  // false: the second tag has no action to repeat
};

const json kLadderTokenOk = {{"ok", "true"}, {"token", "fresh"}};

class ReplyLadderTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        screen = std::make_shared<LadderScreen>();
        driver.emplace(support::ScreenDriver::show(screen));
        service().on("login", Reply::json(kLadderTokenOk));
        service().on("first_op", Reply::json({{"ok", "true"}}));
        service().on("second_op", Reply::json({{"ok", "true"}}));
        driver->type("textFieldName", "Ann");
    }

    void first() {
        screen->sendFirst();
        driver->settle();
    }

    // The first action, refused by a script the case sets, with the name field emptied while
    // the token renewal is held out.
    void emptyTheNameWhileTheTokenIsRenewed() {
        {
            support::HeldReplies token("login");
            screen->sendFirst();
            ASSERT_TRUE(driver->runUntil([&] { return service().count("login") == 1; }));
            driver->type("textFieldName", "");
        }
        driver->settle();
    }

    std::shared_ptr<LadderScreen> screen;
};

struct LadderCase {
    json reply;
    const char* toast;  // nullptr: none
    const char* screenAfter;
    const char* userIdAfter;
};

void PrintTo(const LadderCase& c, std::ostream* out) {
    *out << c.reply.dump();
}

class ReplyLadderRowTest : public ReplyLadderTest,
                           public ::testing::WithParamInterface<LadderCase> {};

TEST_P(ReplyLadderRowTest, EndsAsTheCodeSays) {
    const auto& c = GetParam();
    StoredSettings::write("42", StoredSettings::userId);
    service().on("first_op", Reply::json(c.reply));
    service().on("panel_status", Reply::json({{"ok", "true"}}));
    first();
    EXPECT_EQ(driver->screenName(), c.screenAfter);
    if (c.toast)
        EXPECT_EQ(driver->text("toast"), c.toast);
    else
        EXPECT_FALSE(driver->isShowing("toast"));
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), c.userIdAfter);
    EXPECT_EQ(screen->firstSuccesses, 0);
    EXPECT_EQ(screen->firstActions, 1);
    EXPECT_TRUE(screen->toastsOnMain);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ReplyLadderRowTest,
    ::testing::Values(LadderCase{refused("1", "Broken"), "Broken\n\nPlease exit Application!",
                                 "LadderScreen", "42"},
                      LadderCase{refused("2", "Broken"), "Broken\n\nPlease exit Application!",
                                 "LadderScreen", "42"},
                      LadderCase{refused("0", "Broken"), "Broken\n\nPlease exit Application!",
                                 "LadderScreen", "42"},
                      // Signed out: the new splash screen offers sign-in and registration.
                      LadderCase{refused("0201"), nullptr, "SplashBtnViewController", ""},
                      LadderCase{refused("0103"), nullptr, "SplashBtnViewController", ""},
                      // Still signed in, with no lock stored: the new splash screen stays.
                      LadderCase{refused("0104"), nullptr, "SplashViewController", "42"},
                      LadderCase{refused("3", "Not this one"), "Not this one\n", "LadderScreen",
                                 "42"},
                      LadderCase{{{"ok", "TRUE"}}, "", "LadderScreen", "42"}));

TEST_F(ReplyLadderTest, AnExpiredTokenIsRenewedAndTheActionRunAgain) {
    service().then("first_op", Reply::json(refused("0004")));
    support::SettingsWriteLog log;
    first();
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "fresh");
    const std::vector<support::SettingsWriteLog::Write> stored = {{"TOKEN", "fresh"}};
    EXPECT_EQ(log.writes(), stored);
    EXPECT_TRUE(log.writesOffMain().empty());
    EXPECT_EQ(screen->firstActions, 2);
    EXPECT_EQ(screen->firstSuccesses, 1);
    EXPECT_EQ(screen->secondActions, 0);
    auto requests = service().requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].reqType, "login");
    EXPECT_EQ(requests[2].json->at("token"), "fresh");
    EXPECT_TRUE(screen->actionsOnMain);
}

TEST_F(ReplyLadderTest, EachTagRepeatsItsOwnAction) {
    service().then("second_op", Reply::json(refused("0003")));
    screen->sendSecond();
    driver->settle();
    EXPECT_EQ(screen->secondActions, 2);
    EXPECT_EQ(screen->secondSuccesses, 1);
    EXPECT_EQ(screen->firstActions, 0);
}

TEST_F(ReplyLadderTest, TheRepeatRunsTheChecksAgain) {
    service().then("first_op", Reply::json(refused("0003")));
    emptyTheNameWhileTheTokenIsRenewed();
    EXPECT_EQ(screen->firstActions, 2);
    EXPECT_EQ(driver->text("toast"), "Please enter your name!");
    EXPECT_EQ(service().count("first_op"), 1u);
}

// A repeat that stopped at the field check ended the chain: the member's next try gets the
// whole bound of refresh cycles again.
TEST_F(ReplyLadderTest, ARepeatStoppedByTheFieldCheckEndsTheChain) {
    service().on("first_op", Reply::json(refused("0003")));
    emptyTheNameWhileTheTokenIsRenewed();
    ASSERT_EQ(driver->text("toast"), "Please enter your name!");
    ASSERT_EQ(service().count("first_op"), 1u);

    service().on("login", Reply::json(kLadderTokenOk));
    driver->advance(5).type("textFieldName", "Ann");
    first();
    EXPECT_EQ(service().count("first_op"),
              static_cast<std::size_t>(2 + ServiceScreen::kMaxRefreshCycles));
    EXPECT_EQ(service().count("login"),
              static_cast<std::size_t>(1 + ServiceScreen::kMaxRefreshCycles));
    EXPECT_EQ(driver->text("toast"), "Please try again later!");
}

TEST_F(ReplyLadderTest, RefreshCyclesOfOneTagAreBounded) {
    service().on("first_op", Reply::json(refused("0003")));
    first();
    EXPECT_EQ(service().count("first_op"),
              static_cast<std::size_t>(1 + ServiceScreen::kMaxRefreshCycles));
    EXPECT_EQ(service().count("login"), static_cast<std::size_t>(ServiceScreen::kMaxRefreshCycles));
    EXPECT_EQ(driver->text("toast"), "Please try again later!");
    // A later success starts a new count.
    service().on("first_op", Reply::json({{"ok", "true"}}));
    first();
    EXPECT_EQ(screen->firstSuccesses, 1);
}

TEST_F(ReplyLadderTest, RefusedTokensAreAskedAgainASecondApartWithinABound) {
    service().then("first_op", Reply::json(refused("0003")));
    service().on("login", Reply::json(refused("0003")));
    first();
    EXPECT_EQ(service().count("login"), 1u);
    for (int n = 2; n <= ServiceScreen::kMaxTokenRequests; ++n) {
        driver->advance(1).settle();
        EXPECT_EQ(service().count("login"), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(driver->text("toast"), "Please try again later!");
    driver->advance(5).settle();
    EXPECT_EQ(service().count("login"), static_cast<std::size_t>(ServiceScreen::kMaxTokenRequests));
    EXPECT_EQ(screen->firstActions, 1);
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "");
}

TEST_F(ReplyLadderTest, ATokenClientFailureAsksTheMemberToLeave) {
    service().then("first_op", Reply::json(refused("0003")));
    service().on("login", Reply::raw("not json"));
    first();
    EXPECT_EQ(driver->text("toast"), "unknown error! code: 1\nPlease exit Application!");
    driver->advance(5).settle();
    EXPECT_EQ(service().count("login"), 1u);
    EXPECT_TRUE(screen->toastsOnMain);
}

TEST_F(ReplyLadderTest, ATagWithoutAnActionStoresTheTokenAndStops) {
    screen->secondRepeats = false;
    service().then("second_op", Reply::json(refused("0003")));
    service().on("login", Reply::json({{"ok", "true"}, {"token", "t-9"}}));
    screen->sendSecond();
    driver->settle();
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "t-9");
    EXPECT_EQ(screen->secondActions, 1);
    EXPECT_EQ(screen->firstActions, 0);
    EXPECT_EQ(service().count("second_op"), 1u);
    EXPECT_FALSE(driver->isShowing("toast"));
}

TEST_F(ReplyLadderTest, ADismissedScreenStillRenewsAndRepeats) {
    service().then("first_op", Reply::json(refused("0003")));
    support::HeldReplies token("login");
    screen->sendFirst();
    ASSERT_TRUE(driver->runUntil([&] { return service().count("login") == 1; }));
    std::weak_ptr<LadderScreen> weak = screen;
    screen.reset();
    driver.reset();  // the window and the screen are gone
    token.release();
    platform::MainLoop::shared().runUntilQuiescent(std::chrono::seconds(5));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(service().count("first_op"), 2u);
}

// A service that keeps answering "0104": the first restart starts at once; one that follows
// within a few seconds waits a second before it asks; after three of those the splash screen
// tells the member to try later and asks after a long pause, which doubles with each further
// restart in a row up to its cap. The screens never pile up.
TEST_F(ReplyLadderTest, RestartsInARowArePacedAndBounded) {
    StoredSettings::write("42", StoredSettings::userId);  // no lock stored: the splash stays
    service().on("first_op", Reply::json(refused("0104")));
    service().on("panel_status", Reply::json({{"ok", "true"}}));
    auto window = driver->window();
    first();
    EXPECT_EQ(service().count("login"), 1u);
    for (std::size_t paced = 1; paced <= SplashViewController::kMaxStartsOver; ++paced) {
        SCOPED_TRACE(paced);
        first();
        EXPECT_EQ(service().count("login"), paced);
        driver->advance(0.999).settle();
        EXPECT_EQ(service().count("login"), paced);
        driver->advance(0.001).settle();
        EXPECT_EQ(service().count("login"), paced + 1);
        EXPECT_EQ(window->presentationStack().size(), 2u);  // this screen and one splash
    }
    std::size_t logins = 1 + Session::kQuickStartsInARow;
    for (const double pause : {30.0, 60.0, 120.0, 240.0, 300.0, 300.0}) {
        SCOPED_TRACE(pause);
        first();
        EXPECT_EQ(driver->screenName(), "SplashViewController");
        EXPECT_EQ(driver->text("toast"), "Please try again later!");
        driver->advance(pause - 0.001).settle();
        EXPECT_EQ(service().count("login"), logins);
        driver->advance(0.001).settle();
        EXPECT_EQ(service().count("login"), ++logins);
        EXPECT_EQ(service().count("panel_status"), logins);
        EXPECT_EQ(window->presentationStack().size(), 2u);
    }
}

// Restarts far apart are not in a row: each starts at once.
TEST_F(ReplyLadderTest, RestartsFarApartEachStartAtOnce) {
    StoredSettings::write("42", StoredSettings::userId);
    service().on("first_op", Reply::json(refused("0104")));
    service().on("panel_status", Reply::json({{"ok", "true"}}));
    for (std::size_t restart = 1; restart <= 6; ++restart) {
        first();
        EXPECT_EQ(service().count("login"), restart);
        driver->advance(Session::kInARowWindow);
    }
    EXPECT_EQ(driver->screenName(), "SplashViewController");
    EXPECT_FALSE(driver->isShowing("toast"));
}

// A splash screen that a later restart let go asks nothing more, also when its token comes
// after that restart: only the new start asks for the panel status, and the old one is freed.
TEST_F(ReplyLadderTest, AStartLetGoByALaterRestartAsksForNoPanelStatus) {
    StoredSettings::write("42", StoredSettings::userId);  // no lock stored: the splash stays
    service().on("panel_status", Reply::json({{"ok", "true"}}));
    std::weak_ptr<platform::ViewController> letGo;
    {
        support::HeldReplies tokens("login");
        restartSession(*screen);
        ASSERT_TRUE(tokens.waitUntilHeld());
        letGo = driver->window()->topViewController();
        restartSession(*screen);
        ASSERT_TRUE(tokens.waitUntilHeld(2));
    }
    driver->settle();
    EXPECT_EQ(service().count("login"), 2u);
    EXPECT_EQ(service().count("panel_status"), 1u);
    EXPECT_EQ(driver->screenName(), "SplashViewController");
    EXPECT_EQ(driver->window()->presentationStack().size(), 2u);
    EXPECT_TRUE(letGo.expired());
}

// A request refused for its token while the session is started over (the member signed out)
// is not repeated by the screen the restart let go: the member acts anew in the new session,
// so the action cannot reach the service twice, once from each session.
TEST_F(ReplyLadderTest, AScreenLetGoByARestartRepeatsNothing) {
    service().then("first_op", Reply::json(refused("0003")));
    auto other = std::make_shared<LadderScreen>();
    screen->present(other, false);
    other->textFieldName->setText("Bea");
    std::weak_ptr<LadderScreen> letGo = other;
    {
        support::HeldReplies token("login");
        other->sendFirst();
        ASSERT_TRUE(driver->runUntil([] { return service().count("login") == 1; }));
        restartSession(*other);
        other.reset();
    }
    driver->settle();
    EXPECT_EQ(service().count("first_op"), 1u);
    EXPECT_TRUE(letGo.expired());
    EXPECT_EQ(driver->screenName(), "SplashViewController");
}

// A token that a screen or splash screen of the session before a restart asked for comes back
// after the new session stored its own: it is not stored over it, and asks for nothing.
class OldSessionTokenTest : public ReplyLadderTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(OldSessionTokenTest, IsNotStoredOverTheNewSessionsToken) {
    const std::string asker = GetParam();
    service().on("panel_status", Reply::json({{"ok", "true"}}));
    service().then("first_op", Reply::json(refused("0003")));
    support::HeldReply old(Reply::json({{"ok", "true"}, {"token", "old-session"}}));
    service().then("login", old.reply());
    service().on("login", Reply::json({{"ok", "true"}, {"token", "new-session"}}));
    std::weak_ptr<platform::ViewController> letGo;
    if (asker == "splash") {
        restartSession(*screen);
        letGo = driver->window()->topViewController();
    } else {
        auto other = std::make_shared<LadderScreen>();
        screen->present(other, false);
        other->textFieldName->setText("Bea");
        other->sendFirst();
        letGo = other;
    }
    ASSERT_TRUE(driver->runUntil([&] { return old.isChosen(); }));
    restartSession(*screen);
    // The new session's start runs to its end while the old token is held.
    ASSERT_TRUE(driver->runUntil([&] { return service().count("panel_status") == 1; }));
    ASSERT_TRUE(
        driver->runUntil([&] { return driver->screenName() == "SplashBtnViewController"; }));
    ASSERT_EQ(StoredSettings::read(StoredSettings::token), "new-session");
    old.release();
    driver->settle();
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "new-session");
    EXPECT_EQ(service().count("login"), 2u);
    EXPECT_EQ(service().count("panel_status"), 1u);
    EXPECT_EQ(service().count("first_op"), asker == "splash" ? 0u : 1u);
    EXPECT_TRUE(letGo.expired());
}

INSTANTIATE_TEST_SUITE_P(Askers, OldSessionTokenTest, ::testing::Values("splash", "screen"));

// A screen that waits a second to ask for a token again is let go by a restart meanwhile:
// when the second is up, it asks for nothing.
TEST_F(ReplyLadderTest, AScreenLetGoByARestartAsksForNoTokenWhenItsPauseEnds) {
    service().on("panel_status", Reply::json({{"ok", "true"}}));
    service().then("first_op", Reply::json(refused("0003")));
    service().then("login", Reply::json(refused("0005")));
    auto other = std::make_shared<LadderScreen>();
    screen->present(other, false);
    other->textFieldName->setText("Bea");
    std::weak_ptr<LadderScreen> letGo = other;
    other->sendFirst();
    driver->settle();
    ASSERT_EQ(service().count("login"), 1u);
    restartSession(*other);
    other.reset();
    driver->settle();
    ASSERT_EQ(service().count("login"), 2u);  // the new session's
    driver->advance(ServiceScreen::kTokenRetryPause).settle();
    EXPECT_EQ(service().count("login"), 2u);
    EXPECT_EQ(service().count("first_op"), 1u);
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "fresh");
    EXPECT_TRUE(letGo.expired());
}

// The token reply itself refused with a session code: the callback asks for a token again
// for the same request, and neither signs the member out nor starts the session over.
class RefusedTokenTest : public ReplyLadderTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedTokenTest, AsksAgainForTheSameRequest) {
    StoredSettings::write("42", StoredSettings::userId);
    service().then("first_op", Reply::json(refused("0004")));
    service().then("login", Reply::json(refused(GetParam(), "Session")));
    first();
    EXPECT_EQ(service().count("login"), 1u);
    EXPECT_EQ(driver->screenName(), "LadderScreen");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), "42");

    driver->advance(1).settle();
    EXPECT_EQ(service().count("login"), 2u);
    EXPECT_EQ(service().count("first_op"), 2u);
    EXPECT_EQ(screen->firstActions, 2);
    EXPECT_EQ(screen->firstSuccesses, 1);
    EXPECT_EQ(screen->secondActions, 0);
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "fresh");
    EXPECT_EQ(driver->screenName(), "LadderScreen");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_FALSE(driver->isShowing("toast"));
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), "42");
    EXPECT_EQ(service().count("panel_status"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Codes, RefusedTokenTest,
                         ::testing::Values("0201", "0103", "0104", "0003", "0004"));

}  // namespace
