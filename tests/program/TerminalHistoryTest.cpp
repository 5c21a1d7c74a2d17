// member-app at a terminal: what the line editor's history gives back. A line that may hold a
// secret (a password, the PIN lock's digits, a slip) stays out of it, judged by the screen the
// line met; the other lines come back with Up in the order they ran.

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

using TerminalHistoryTest = TerminalTest;

// Slips stay out of the history (the table of lines and screens is HistoryRulesTest): a
// password typed ahead of its screen, a slipped command or field name on the sign-in screen.
// The line typed after a `type ID` without a text that finds no secure field (a slipped name)
// was meant as that text: it is taken on a hidden prompt all the same and dropped, whether it
// was typed ahead or after the error came, and the error says so.
TEST_F(TerminalHistoryTest, UpGivesBackTheLinesThatHeldNoSecretInTheirOrder) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    const std::vector<std::string> typed = {"type textFieldPassword s3cret",
                                            "tap btnSignin",
                                            "typ textFieldPassword slip7",
                                            "type Password slip4",
                                            "type textFieldUserName ann",
                                            "type textFieldPasword",
                                            "hunter2"};
    app.type(typed[0] + "\r" + typed[1] + "\r");
    ASSERT_TRUE(app.frameShows("screen SignInViewController")) << app.output();
    std::string paste;
    for (std::size_t i = 2; i < typed.size(); ++i) paste += typed[i] + "\r";
    app.type(paste);
    const std::string note =
        "the line typed after it is taken unseen and dropped (Ctrl-C skips it)\r\n";
    // The paste held the line after the slip: once it has been taken, the note says so.
    ASSERT_TRUE(app.frameShows("the line typed after it was taken unseen and dropped\r\n> "))
        << app.output();
    EXPECT_TRUE(contains(app.lastFrame(), "field textFieldUserName \"ann\"")) << app.lastFrame();
    EXPECT_TRUE(contains(app.lastFrame(),
                         "\r\nerror: no view \"textFieldPasword\" on the screen "
                         "SignInViewController"))
        << app.lastFrame();
    EXPECT_FALSE(contains(app.output(), "hunter2")) << app.output();
    // Typed once the error has come, the line is taken unseen too.
    const std::string question = "text for textFieldPasword, dropped (hidden): ";
    app.type("type textFieldPasword\r");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.screen().cursorLine() == question && contains(app.lastFrame(), note);
    })) << app.output();
    const std::size_t from = app.output().size();
    app.type("hunter3\r");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.frameDrawnAfter(from) && app.screen().cursorLine() == "> ";
    })) << app.output();
    EXPECT_FALSE(contains(app.output(), "hunter3")) << app.output();
    EXPECT_FALSE(contains(app.output(), "unknown command \"hunter")) << app.output();
    // A terminal's paste comes as typed keys too: the program never asks for pastes bracketed,
    // which the line editor would put on the prompt line whole, shown, to run as one line.
    EXPECT_FALSE(contains(app.output(), "\x1b[?2004h")) << app.output();

    // Newest first; one Up more stays at the oldest.
    for (const char* expected : {"type textFieldUserName ann", "tap btnSignin", "tap btnSignin"})
        EXPECT_EQ(upGivesBack(app, typed), expected);
    app.type("\x15\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

}  // namespace
