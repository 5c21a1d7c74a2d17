// member-app at a terminal: what the line editor's history gives back. A line that held a
// secret (a password, the PIN lock's digits) stays out of it, judged by the screen the line
// met; the other lines come back with Up in the order they ran.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/program/TerminalFixture.h"

namespace {

using namespace terminal;

struct HistoryCase {
    const char* name;
    const char* settings;              // the stored settings the program starts with ("" for none)
    const char* firstScreen;           // what the first frame shows before anything is typed
    std::vector<std::string> lines;    // typed in one go, as a paste
    const char* lastShows;             // what the frame shows once the last line has run
    std::vector<std::string> history;  // what Up gives back, oldest first
};

void PrintTo(const HistoryCase& test, std::ostream* out) {
    *out << test.name;
}

// One Up, then Ctrl-L, which draws the frame whole after it: the line Up gave back, on the
// prompt's line of that drawing (not of a frame a reply drew before the keys were read); ""
// when no typed line shows there in time.
std::string upGivesBack(TerminalProgram& app, const std::vector<std::string>& typed) {
    const std::size_t mark = app.output().size();
    app.type("\x1b[A\x0c");
    std::string shown;
    app.readUntil([&](const std::string& output) {
        if (!contains(output.substr(mark), "\x1b[2J")) return false;
        const std::string line = app.screen().cursorLine();
        for (const auto& candidate : typed)
            if (line == "> " + candidate) shown = candidate;
        return !shown.empty();
    });
    return shown;
}

class TerminalHistoryTest : public TerminalTest,
                            public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(TerminalHistoryTest, UpGivesBackTheLinesThatHeldNoSecretInTheirOrder) {
    const HistoryCase& test = GetParam();
    TerminalProgram app(programEnvironment(test.settings));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows(test.firstScreen)) << app.output();
    std::string paste;
    for (const auto& line : test.lines) paste += line + "\r";
    app.type(paste);
    ASSERT_TRUE(app.frameShows(test.lastShows)) << app.lastFrame();

    // Newest first; one Up more stays at the oldest.
    std::vector<std::string> expected(test.history.rbegin(), test.history.rend());
    expected.push_back(test.history.front());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(upGivesBack(app, test.lines), expected[i]) << "Up " << i + 1;
    app.type("\x15\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

constexpr const char* pinLock = R"({"USER_ID": "1001", "LOGIN_TYPE": "2", "LOGIN_PIN": "123456"})";

INSTANTIATE_TEST_SUITE_P(
    Lines, TerminalHistoryTest,
    ::testing::Values(
        // The PIN pad's taps are the PIN.
        HistoryCase{"PinPadTaps",
                    pinLock,
                    "screen LoginPinViewController",
                    {"show", "tap btn1", "tap btn2", "tap btn3", "tap btn4", "tap btn5", "tap btn6",
                     "tab 1"},
                    "\ntab 1 ",
                    {"show", "tab 1"}},
        // A slip in a secure field's name: the hint names the field, the line holds its text.
        HistoryCase{"SlippedSecureFieldName",
                    "",
                    "screen SplashBtnViewController",
                    {"tap btnSignin", "type textFieldPasword s3cret", "type textFieldUserName ann"},
                    "field textFieldUserName \"ann\"",
                    {"tap btnSignin", "type textFieldUserName ann"}},
        // A password whose quoting is malformed types nothing, and still is the password.
        HistoryCase{
            "MalformedTextForASecureField",
            "",
            "screen SplashBtnViewController",
            {"tap btnSignin", "type textFieldPassword \"s3cret", "type textFieldUserName ann"},
            "field textFieldUserName \"ann\"",
            {"tap btnSignin", "type textFieldUserName ann"}},
        // Pasted on the first screen, run once the sign-in screen has come.
        HistoryCase{
            "PastedAheadOfTheSignInScreen",
            "",
            "screen SplashBtnViewController",
            {"tap btnSignin", "type textFieldUserName ann", "type textFieldPassword s3cret"},
            "field textFieldPassword \"******\"",
            {"tap btnSignin", "type textFieldUserName ann"}},
        // Run before the sign-in screen was there: judged by the screen the next line led to.
        HistoryCase{"FailedBeforeItsScreenCame",
                    "",
                    "screen SplashBtnViewController",
                    {"tap nowhere", "type textFieldPassword s3cret", "tap btnSignin",
                     "type textFieldUserName ann"},
                    "field textFieldUserName \"ann\"",
                    {"tap nowhere", "tap btnSignin", "type textFieldUserName ann"}}),
    [](const ::testing::TestParamInfo<HistoryCase>& info) { return info.param.name; });

}  // namespace
