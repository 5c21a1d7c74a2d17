// member-app driven through pipes: a session code soon after the start starts the session over
// at once. The dump that follows the command already shows where the new start led, so its
// token request has reached the service by then.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "tests/support/PipedProgram.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

// Sanitizer builds start slowly: every wait is generous, and each one still has an end.
constexpr auto kRestartPatience = 90s;

struct SessionCodeCase {
    const char* what;
    bool signedIn;
    std::vector<std::string> walk;  // the commands before the one the service refuses
    std::string command;
    const char* reqType;
    const char* code;
    const char* dumpAfter;  // how the dump after the command starts
    // A member's action reaches the service once; a page asks when it loads and when it
    // appears, unless the restart let it go before it appeared.
    std::size_t mostAsked = 1;
};

void PrintTo(const SessionCodeCase& c, std::ostream* out) {
    *out << c.what << " " << c.code;
}

const char* const kTabBarHome = "screen MainTabBarController\ntab 0 MainPageViewController\n";
const char* const kSignInChoice = "screen SplashBtnViewController\n";

const std::vector<std::string> kSignInWalk = {"tap btnSignin", "type textFieldUserName demo",
                                              "type textFieldPassword secret"};
const std::vector<std::string> kMessageWalk = {"tab 4", "type textFieldMessage Hello"};
const std::vector<std::string> kPaymentWalk = {
    "tab 2", "tap btnPlanText", "tap collectionView/2/btnOne", "type transactionIdTextField tx",
    "type paymentApprovalTextField ap"};

// The dumps a piped run printed: one before the first command, then one after each command.
std::vector<std::string> dumpsOf(const std::string& output) {
    std::vector<std::string> dumps;
    std::size_t at = 0;
    while (at < output.size()) {
        auto end = output.find('\n', at);
        end = end == std::string::npos ? output.size() : end + 1;
        const std::string line = output.substr(at, end - at);
        if (line.starts_with("screen "))
            dumps.push_back(line);
        else if (!dumps.empty())
            dumps.back() += line;
        at = end;
    }
    return dumps;
}

class ProgramRestartTest : public ::testing::TestWithParam<SessionCodeCase> {};

TEST_P(ProgramRestartTest, ASessionCodeSoonAfterTheStartStartsOverAtOnce) {
    const auto& c = GetParam();
    support::ServiceDouble service;
    ASSERT_TRUE(support::loadDemoScenario(service))
        << "no demo/scenario.json below " << support::sourceDir();
    service.then(c.reqType,
                 support::Reply::json({{"ok", "false"}, {"result", {"Session over", c.code}}}));

    const auto data = support::makeTempDir("restart");
    if (c.signedIn) {
        platform::UserDefaults settings(data / "settings.json");
        settings.setString("15", "USER_ID");
        settings.setString("0", "LOGIN_TYPE");
        ASSERT_TRUE(settings.flush());
    }
    support::PipedProgram app(
        MEMBER_APP_PROGRAM,
        {"MEMBER_APP_BASE_URL=" + service.baseUrl(), "MEMBER_APP_DATA_DIR=" + data.string(),
         "MEMBER_APP_CA_FILE", "MEMBER_APP_TRACE"},
        {"--bail"});
    ASSERT_TRUE(app.started());
    std::string script;
    for (const auto& command : c.walk) script += command + "\n";
    script += c.command + "\nquit\n";
    app.write(script);
    app.closeInput();
    ASSERT_EQ(app.waitForExit(kRestartPatience), 0) << app.output();

    const auto dumps = dumpsOf(app.output());
    ASSERT_EQ(dumps.size(), c.walk.size() + 2) << app.output();
    EXPECT_TRUE(dumps.back().starts_with(c.dumpAfter)) << dumps.back();
    EXPECT_GE(service.count(c.reqType), 1u);
    EXPECT_LE(service.count(c.reqType), c.mostAsked);
    // One start followed the first.
    EXPECT_EQ(service.count("login"), 2u);
    EXPECT_EQ(service.count("panel_status"), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ProgramRestartTest,
    ::testing::Values(SessionCodeCase{"page", true, {}, "tab 1", "profit", "0104", kTabBarHome, 2},
                      SessionCodeCase{
                          "page", true, {}, "tab 1", "profit", "0201", kSignInChoice, 2},
                      SessionCodeCase{"message", true, kMessageWalk, "tap btnSendClick",
                                      "ticket_send", "0104", kTabBarHome},
                      SessionCodeCase{"message", true, kMessageWalk, "tap btnSendClick",
                                      "ticket_send", "0201", kSignInChoice},
                      SessionCodeCase{"sign-in", false, kSignInWalk, "tap btnSignin", "signin",
                                      "0104", kSignInChoice},
                      SessionCodeCase{"sign-in", false, kSignInWalk, "tap btnSignin", "signin",
                                      "0103", kSignInChoice},
                      SessionCodeCase{"payment", true, kPaymentWalk, "tap btnIncrease",
                                      "profile_plan_binary_upgrade", "0104", kTabBarHome},
                      SessionCodeCase{"payment", true, kPaymentWalk, "tap btnIncrease",
                                      "profile_plan_binary_upgrade", "0201", kSignInChoice}));

}  // namespace
