/*
 * Drives the sign-in screen against the service double and checks what is stored, when it is
 * stored and what the member sees next. An accepted reply must put user id, login type, PIN and
 * user type into the settings before the tab bar is made, and all four must reach the disk
 * together. To look at that moment the fixture swaps the tab bar's scene for one that runs a
 * callback first, and puts the real scene back in TearDown. A refused or unreadable reply must
 * leave the member on the screen with a toast. The last tests follow a message left in
 * SaveData::message, which sign-in shows once and clears. Settings and SaveData are shared
 * statics, so tests set them before opening a screen.
 */
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AccountTest.h"
#include "app/account/SignInViewController.h"
#include "app/shell/MainTabBarController.h"
#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "app/storyboards/Storyboards.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/SettingsWriteLog.h"

using support::service;

namespace accounttest {
namespace {

using Settings = std::map<std::string, std::string>;

// Takes a copy of the six settings that can be compared later, after the store has changed again.
Settings storedSettings() {
    Settings all;
    // The list is fixed, so the map holds all six keys whatever has been written, and a comparison
    // also covers settings that sign-in must leave alone.
    for (const char* key :
         {StoredSettings::token, StoredSettings::userId, StoredSettings::loginType,
          StoredSettings::loginPin, StoredSettings::userType, StoredSettings::userName})
        all[key] = StoredSettings::read(key);
    return all;
}

// Fixture for the sign-in tests, with a way to look at the settings at the moment the tab bar is
// made.
class SignInTest : public AccountTest {
  protected:
    // The callback given to whenTabBarIsMade holds references to locals of the finished test. The
    // scene is registered again so that a later test cannot call it.
    void TearDown() override {
        registerMainPageStoryboard();  // the tab bar's own scene again
        AccountTest::TearDown();
    }

    // Opens the screen and fills both fields but does not tap the button, so a test can start its
    // recording between typing and sending.
    support::ScreenDriver signIn(const std::string& user = "ann",
                                 const std::string& pass = "secret") {
        auto screen = open(kSignIn);
        screen.type("textFieldUserName", user).type("textFieldPassword", pass);
        return screen;
    }

    // Runs `look` at the moment sign-in makes the tab bar, before it is shown.
    void whenTabBarIsMade(std::function<void()> look) {
        // Registers under the tab bar's own storyboard and scene names, so sign-in reaches this
        // factory without knowing about it. Call it before the button is tapped.
        platform::Storyboard::registerScene<MainTabBarController>(
            "MainPageStoryboard", "mainTabBar",
            [](const std::shared_ptr<MainTabBarController>&) { return nullptr; },
            [look = std::move(look)] {
                // Runs before the controller exists, so whatever `look` finds was stored before
                // the tab bar came into being.
                look();
                return std::make_shared<MainTabBarController>();
            });
    }
};

TEST_F(SignInTest, StoresTheMemberBeforeTheTabBarOpensAndResetsTheLock) {
    // A member who had the PIN lock on.
    StoredSettings::write("tok", StoredSettings::token);
    // The old values differ from the ones expected after sign-in, so a setting left unwritten
    // shows up.
    StoredSettings::write("old", StoredSettings::userId);
    StoredSettings::write("2", StoredSettings::loginType);
    StoredSettings::write("123456", StoredSettings::loginPin);
    StoredSettings::write("1", StoredSettings::userType);
    StoredSettings::write("Ann", StoredSettings::userName);

    // The settings as they stand when the tab bar is made.
    Settings whenTabBarMade;
    // Copies the settings instead of checking them here, which leaves the comparison to the test
    // body.
    whenTabBarIsMade([&] { whenTabBarMade = storedSettings(); });

    service().on("signin", accepted({{"id", "77"}, {"type", "2"}}));
    auto screen = signIn();
    screen.tap("btnSignin").settle();

    // Token and user name keep their old values. The id and type come from the reply, and the lock
    // goes from type "2" with a PIN to "0" with an empty one.
    const Settings expected = {{"TOKEN", "tok"},  {"USER_ID", "77"},  {"LOGIN_TYPE", "0"},
                               {"LOGIN_PIN", ""}, {"USER_TYPE", "2"}, {"USER_NAME", "Ann"}};
    EXPECT_EQ(whenTabBarMade, expected);
    // The same values again once everything has settled: opening the tab bar must not change them.
    EXPECT_EQ(storedSettings(), expected);
    EXPECT_EQ(screen.screenName(), "MainTabBarController");
}

using Write = support::SettingsWriteLog::Write;
using WriteLog = support::SettingsWriteLog;

// Looks at the single writes and their order, where the test above sees only their result.
TEST_F(SignInTest, WritesTheFourSettingsInOrderBeforeTheTabBarIsMade) {
    StoredSettings::write("old", StoredSettings::userId);
    StoredSettings::write("1", StoredSettings::loginType);
    StoredSettings::write("4321", StoredSettings::loginPin);
    StoredSettings::write("1", StoredSettings::userType);

    std::vector<Write> whenTabBarMade;
    // Created after the old values are written, so the log holds the writes of the sign-in alone.
    WriteLog log;
    whenTabBarIsMade([&] { whenTabBarMade = log.writes(); });

    service().on("signin", accepted({{"id", "77"}, {"type", "2"}}));
    auto screen = signIn();
    screen.tap("btnSignin").settle();

    const std::vector<Write> expected = {
        {"USER_ID", "77"}, {"LOGIN_TYPE", "0"}, {"LOGIN_PIN", ""}, {"USER_TYPE", "2"}};
    // The log was complete when the tab bar was made. The next check, against the same list, shows
    // that nothing was written afterwards.
    EXPECT_EQ(whenTabBarMade, expected);
    EXPECT_EQ(log.writes(), expected);
    EXPECT_EQ(screen.screenName(), "MainTabBarController");
    // The file follows.
    auto& store = platform::UserDefaults::standard();
    // The store may write its file later than its memory, so the file is brought up to date before
    // it is read.
    ASSERT_TRUE(store.flush());
    // A second store opened on the same file reads what is on disk, where standard() would answer
    // from memory.
    platform::UserDefaults onDisk(store.file());
    for (const auto& [key, value] : expected) EXPECT_EQ(onDisk.stringForKey(key), value) << key;
}

// A sign-in reaches the disk as one state, whenever the file follows: a program killed at any
// moment never leaves the new member behind the last one's lock.
TEST_F(SignInTest, TheFourSettingsReachTheDiskAsOneState) {
    // Written in one call so that the starting values also belong together, as the `before` state
    // below expects.
    StoredSettings::write({{StoredSettings::userId, "old"},
                           {StoredSettings::loginType, "2"},
                           {StoredSettings::loginPin, "4321"},
                           {StoredSettings::userType, "1"}});
    service().on("signin", accepted({{"id", "77"}, {"type", "2"}}));
    auto screen = signIn();
    // Starts after the screen is open and filled, so the states it collects are those around the
    // tap.
    support::SettingsFileStates states;
    screen.tap("btnSignin").settle();
    ASSERT_EQ(screen.screenName(), "MainTabBarController");

    using State = std::vector<std::string>;
    // The values stand in the order of the keys in the loop below; change one and the other must
    // follow.
    const State before = {"old", "2", "4321", "1"};
    const State after = {"77", "0", "", "2"};
    const auto texts = states.texts();
    // With no states collected the loop would check nothing and the test would pass without proof.
    ASSERT_FALSE(texts.empty());
    for (const auto& text : texts) {
        const auto parsed = nlohmann::json::parse(text);
        State onDisk;
        for (const char* key : {StoredSettings::userId, StoredSettings::loginType,
                                StoredSettings::loginPin, StoredSettings::userType})
            onDisk.push_back(parsed.value(key, ""));
        // A mixture such as "77", "2", "4321", "1", the new member with the old lock, matches
        // neither state and fails.
        EXPECT_TRUE(onDisk == before || onDisk == after) << text;
    }
}

// Spaces are neither trimmed nor taken for an empty field: three and one are typed, and three and
// one are sent.
TEST_F(SignInTest, FieldsOfSpacesAloneAreSentAsTyped) {
    StoredSettings::write("t1", StoredSettings::token);
    service().on("signin", accepted({{"id", "77"}, {"type", "1"}}));
    auto screen = signIn("   ", " ");
    screen.tap("btnSignin").settle();
    EXPECT_EQ(bodies("signin"),
              (std::vector<json>{
                  {{"req_type", "signin"}, {"token", "t1"}, {"user", "   "}, {"pass", " "}}}));
    EXPECT_EQ(screen.screenName(), "MainTabBarController");
}

// The fields of an accepted reply and the id and type that must be stored from it.
struct StoredCase {
    std::string name;
    json reply;
    std::string userId;
    std::string userType;
};

class SignInStoresTest : public SignInTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(SignInStoresTest, TakesTheIdentityOnlyAsText) {
    // Old values are put in first, so that an expected "" proves the setting was overwritten and
    // not merely never set.
    StoredSettings::write("old", StoredSettings::userId);
    StoredSettings::write("1", StoredSettings::userType);
    service().on("signin", accepted(GetParam().reply));
    auto screen = signIn();
    screen.tap("btnSignin").settle();
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), GetParam().userId);
    EXPECT_EQ(StoredSettings::read(StoredSettings::userType), GetParam().userType);
    EXPECT_EQ(screen.screenName(), "MainTabBarController");
}

// Text is stored unchanged, including the space and the zero of " 01". Numbers and missing keys
// are both stored as "", and the tab bar opens even then.
INSTANTIATE_TEST_SUITE_P(
    Replies, SignInStoresTest,
    ::testing::Values(StoredCase{"Strings", {{"id", "77"}, {"type", "2"}}, "77", "2"},
                      StoredCase{"TypeKeptAsSent", {{"id", "77"}, {"type", " 01"}}, "77", " 01"},
                      StoredCase{"NumbersAreNotText", {{"id", 77}, {"type", 2}}, "", ""},
                      StoredCase{"Missing", json::object(), "", ""}),
    ByName());

// The parameter is the bare value of `ok`, so it can be a string or a boolean.
class SignInNotOkTest : public SignInTest, public ::testing::WithParamInterface<json> {};

TEST_P(SignInNotOkTest, RunsTheLadderAndStoresNothing) {
    StoredSettings::write("old", StoredSettings::userId);
    StoredSettings::write("2", StoredSettings::loginType);
    // The refused reply carries an id as well, so storing it by mistake would replace "old" and be
    // seen.
    service().on("signin", support::Reply::json(
                               {{"ok", GetParam()}, {"id", "77"}, {"result", {"Wrong password"}}}));
    auto screen = signIn();
    screen.tap("btnSignin").settle();
    EXPECT_EQ(screen.screenName(), "SignInViewController");
    // The newline comes from reading `result`, where each text is closed by one.
    EXPECT_EQ(screen.text("toast"), "Wrong password\n");
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), "old");
    EXPECT_EQ(StoredSettings::read(StoredSettings::loginType), "2");
}

// Only the lower-case string "true" lets a member in. The other spellings and the boolean true are
// treated like "false".
INSTANTIATE_TEST_SUITE_P(OkOnlyAsTheText, SignInNotOkTest,
                         ::testing::Values(json("True"), json("TRUE"), json(true), json("false")));

TEST_F(SignInTest, TheClientFailuresAskTheMemberToLeave) {
    service().on("signin", support::Reply::raw("not json"));
    auto screen = signIn();
    screen.tap("btnSignin").settle();
    // Code 1 is the reply that could not be parsed. The screen adds the second line itself.
    EXPECT_EQ(screen.text("toast"), "unknown error! code: 1\nPlease exit Application!");
    // The busy indicator has to go on failure too, since the member stays on this screen.
    EXPECT_FALSE(screen.isShowing("indicator"));
}

TEST_F(SignInTest, ShowsTheMessageLeftForItOnce) {
    SaveData::message = "Welcome aboard";
    auto screen = open(kSignIn);
    EXPECT_EQ(screen.text("toast"), "Welcome aboard");
    // Showing the message also clears it, which keeps a later sign-in screen from repeating it.
    EXPECT_EQ(SaveData::message, "");

    // Time is moved on until the toast is gone. Otherwise the last check could not tell an old
    // toast from a new one.
    screen.advance(5);
    ASSERT_FALSE(screen.isShowing("toast"));
    // Covered by another screen and shown again: nothing new to show.
    auto signIn = screen.topController<SignInViewController>();
    // A plain controller is enough as a cover. What matters is that the sign-in screen is hidden
    // and then appears again.
    auto cover = std::make_shared<platform::ViewController>();
    signIn->present(cover, false);
    // Lets the presentation finish before the dismissal starts, so that the two don't overlap.
    screen.runUntilIdle();
    cover->dismiss(false);
    screen.runUntilIdle();
    EXPECT_EQ(screen.screenName(), "SignInViewController");
    EXPECT_FALSE(screen.isShowing("toast"));
}

TEST_F(SignInTest, ShowsNoToastWithoutAMessage) {
    auto screen = open(kSignIn);
    EXPECT_FALSE(screen.isShowing("toast"));
}

// The screens that send the member back to sign-in with a word for the sign-in screen.
struct LeftMessage {
    // One way back to sign-in: the screen, what is typed, the button, the service's reply and the
    // toast expected afterwards.
    std::string name;
    Scene scene;
    std::vector<std::pair<std::string, std::string>> typed;
    std::string button;
    std::string reqType;
    // Joined to an accepted status by accepted(), so these are just the additional keys.
    json reply;
    std::string toast;  // "" for none
};

class LeftMessageTest : public AccountTest, public ::testing::WithParamInterface<LeftMessage> {};

// Runs the calling screen to its end and checks the sign-in screen that replaces it, so both the
// leaving and the showing of the message are covered.
TEST_P(LeftMessageTest, TheNewSignInShowsItOnce) {
    const LeftMessage& c = GetParam();
    SaveData::email = "new@example.com";
    service().on(c.reqType, accepted(c.reply));
    auto screen = open(c.scene);
    for (const auto& [field, text] : c.typed) screen.type(field, text);
    screen.tap(c.button).settle();

    // ASSERT_EQ, because a toast on any other screen would say nothing about the message.
    ASSERT_EQ(screen.screenName(), "SignInViewController");
    // An empty expectation means that there is no toast at all, not a toast without text.
    if (c.toast.empty())
        EXPECT_FALSE(screen.isShowing("toast"));
    else
        EXPECT_EQ(screen.text("toast"), c.toast);
    // Holds in both branches: the message has been used up or there was none.
    EXPECT_EQ(SaveData::message, "");
}

// The two reminders show a fixed text of their own and not the "Mail sent" of the reply. The
// registration passes on the service's message, and when that is the number 5001 it reads as ""
// and no toast appears.
INSTANTIATE_TEST_SUITE_P(Screens, LeftMessageTest,
                         ::testing::Values(LeftMessage{"PasswordReminder",
                                                       kForgotPass,
                                                       {{"textFieldUsername", "ann"}},
                                                       "btnRequest",
                                                       "password",
                                                       {{"result", {"Mail sent"}}},
                                                       "New password send to your E-mail."},
                                           LeftMessage{"UsernameReminder",
                                                       kForgotUser,
                                                       {{"textFieldEmail", "ann@example.com"}},
                                                       "btnRequest",
                                                       "username",
                                                       {{"result", {"Mail sent"}}},
                                                       "Your ID send to your E-mail."},
                                           LeftMessage{"Registration",
                                                       kStep3,
                                                       {{"textFieldFullName", "Ann"},
                                                        {"textFieldTransactionID", "t"},
                                                        {"textFieldPaymentApproval", "a"}},
                                                       "btnNext",
                                                       "register_step_3",
                                                       {{"message", "Registered: your ID is 5001"}},
                                                       "Registered: your ID is 5001"},
                                           LeftMessage{"RegistrationWithoutMessage",
                                                       kStep3,
                                                       {{"textFieldFullName", "Ann"},
                                                        {"textFieldTransactionID", "t"},
                                                        {"textFieldPaymentApproval", "a"}},
                                                       "btnNext",
                                                       "register_step_3",
                                                       {{"message", 5001}},
                                                       ""}),
                         ByName());

}  // namespace
}  // namespace accounttest
