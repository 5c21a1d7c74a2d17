// member-app driven by a script through pipes, with --bail: the first failed command ends it.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/PipedProgram.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

// Sanitizer builds start slowly: every wait is generous, and each one still has an end.
constexpr auto scriptPatience = 90s;

class ScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::loadDemoScenario(service))
            << "no demo/scenario.json below " << support::sourceDir();
    }

    // Empty stored settings: the program starts at the splash screen.
    std::vector<std::string> environment() {
        return {"MEMBER_APP_BASE_URL=" + service.baseUrl(),
                "MEMBER_APP_DATA_DIR=" + support::makeTempDir("script").string(),
                "MEMBER_APP_CA_FILE", "MEMBER_APP_TRACE"};
    }

    support::ServiceDouble service;
};

TEST_F(ScriptTest, BailEndsAtTheFirstFailedCommandWithStatusOne) {
    const std::string script = "tap btnMissing\ntap btnSignin\n";
    const std::string error =
        "error: no view \"btnMissing\" on the screen SplashBtnViewController (show prints the "
        "screen, help lists the commands)\n";
    for (const bool bail : {false, true}) {
        SCOPED_TRACE(bail ? "--bail" : "without --bail");
        support::PipedProgram app(
            MEMBER_APP_PROGRAM, environment(),
            bail ? std::vector<std::string>{"--bail"} : std::vector<std::string>{});
        ASSERT_TRUE(app.started());
        app.write(script);
        app.closeInput();
        EXPECT_EQ(app.waitForExit(scriptPatience), bail ? 1 : 0) << app.output();
        const std::string& output = app.output();
        // The failed command's error and the dump after it, as without the option.
        const auto at = output.find(error);
        ASSERT_NE(at, std::string::npos) << output;
        EXPECT_TRUE(
            output.substr(at + error.size()).starts_with("screen SplashBtnViewController\n"))
            << output;
        EXPECT_EQ(output.find("screen SignInViewController") != std::string::npos, !bail) << output;
    }
}

TEST_F(ScriptTest, HelpAndDashDashHelpNameBail) {
    support::PipedProgram usage(MEMBER_APP_PROGRAM, environment(), {"--help"});
    ASSERT_TRUE(usage.started());
    usage.closeInput();
    EXPECT_EQ(usage.waitForExit(scriptPatience), 0) << usage.output();
    EXPECT_TRUE(usage.output().starts_with("usage: member-app [--bail]\n")) << usage.output();
    EXPECT_NE(usage.output().find("  --bail  "), std::string::npos) << usage.output();

    support::PipedProgram app(MEMBER_APP_PROGRAM, environment());
    ASSERT_TRUE(app.started());
    app.write("help\n");
    app.closeInput();
    EXPECT_EQ(app.waitForExit(scriptPatience), 0) << app.output();
    EXPECT_NE(app.output().find("member-app --bail"), std::string::npos) << app.output();

    support::PipedProgram wrong(MEMBER_APP_PROGRAM, environment(), {"--frobnicate"});
    ASSERT_TRUE(wrong.started());
    wrong.closeInput();
    EXPECT_EQ(wrong.waitForExit(scriptPatience), 2) << wrong.output();
}

// `type ID` with no text: --help and `help type` name the hidden prompt it gets at a
// terminal; piped, it types an empty text, as the README's piped walk relies on.
TEST_F(ScriptTest, HelpAndDashDashHelpNameTheHiddenPromptOfTypeWithoutText) {
    support::PipedProgram usage(MEMBER_APP_PROGRAM, environment(), {"--help"});
    ASSERT_TRUE(usage.started());
    usage.closeInput();
    EXPECT_EQ(usage.waitForExit(scriptPatience), 0) << usage.output();
    const auto commands = usage.output().find("commands:\n");
    ASSERT_NE(commands, std::string::npos) << usage.output();
    EXPECT_NE(
        usage.output()
            .substr(0, commands)
            .find("At a terminal, `type ID` with no text asks for a secure field's text (a "
                  "password)\nwithout showing it.\nFor a field that is not secure it asks the "
                  "same way, and shows what is typed.\n"),
        std::string::npos)
        << usage.output();

    support::PipedProgram app(MEMBER_APP_PROGRAM, environment());
    ASSERT_TRUE(app.started());
    app.write("help type\ntap btnSignin\ntype textFieldPassword s3cret\ntype textFieldPassword\n");
    app.closeInput();
    EXPECT_EQ(app.waitForExit(scriptPatience), 0) << app.output();
    const std::string& output = app.output();
    EXPECT_NE(output.find("usage: type ID TEXT\n"), std::string::npos) << output;
    EXPECT_NE(output.find("At a terminal, `type ID` with no text for a secure field (a password) "
                          "asks for its\ntext on a prompt of its own without showing it"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("example: type textFieldPassword\n"), std::string::npos) << output;
    // The last dump: the password typed, then emptied by the line without a text.
    const auto last = output.rfind("screen SignInViewController\n");
    ASSERT_NE(last, std::string::npos) << output;
    EXPECT_NE(output.find("field textFieldPassword \"\"\n", last), std::string::npos)
        << output.substr(last);
    EXPECT_EQ(output.find("error: "), std::string::npos) << output;
}

// The most memory the program has held at once so far (its peak resident set), in KiB; -1
// when it cannot be read.
long peakResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
}

// A piped line without its newline for 32 MiB is an error, dropped up to its newline without
// being kept (the program's peak memory grows by far less than the line), and the next line
// runs.
TEST_F(ScriptTest, ALineTooLongIsAnErrorDroppedUnkeptAndTheNextLineRuns) {
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment());
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.readUntil(
        [](const std::string& output) {
            return output.find("screen SplashBtnViewController\n") != std::string::npos;
        },
        scriptPatience))
        << app.output();
    const long before = peakResidentKib(app.pid());
    ASSERT_GT(before, 0);
    app.write(std::string(32 << 20, 'x') + "\ntap btnSignin\n");
    ASSERT_TRUE(app.readUntil(
        [](const std::string& output) {
            return output.find("screen SignInViewController\n") != std::string::npos;
        },
        scriptPatience))
        << app.output().substr(0, 4096);
    EXPECT_LT(peakResidentKib(app.pid()) - before, 16 * 1024);
    app.closeInput();
    EXPECT_EQ(app.waitForExit(scriptPatience), 0);
    const std::string error =
        "error: line too long (more than 1048576 bytes): dropped up to its newline\n";
    const auto at = app.output().find(error);
    ASSERT_NE(at, std::string::npos) << app.output().substr(0, 4096);
    EXPECT_TRUE(
        app.output().substr(at + error.size()).starts_with("screen SplashBtnViewController\n"))
        << app.output().substr(at);
}

}  // namespace
