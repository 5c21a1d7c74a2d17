// member-app at a terminal while a reply is late: what a command does shows at once, the
// member types meanwhile, a line typed ahead waits for the answer, and the program still ends
// at once while it waits.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/program/TerminalFixture.h"
#include "tests/support/ScriptedReplies.h"

namespace {

using namespace terminal;

struct Step {
    std::string command;
    std::string shows;  // in the frame once the command has run
};

struct LateReplyCase {
    std::string name;
    std::string settings;    // stored settings the program starts with
    std::string start;       // in the first frame
    std::vector<Step> walk;  // to the screen of the tap
    std::string tap;         // sends the request held at the double
    std::string reqType;     // of that request
    std::string answer;      // in the frame once the reply is handled
    std::string ahead;       // typed while the reply is held
    std::string aheadShows;  // in the frame once that command has run after the answer
};

void PrintTo(const LateReplyCase& c, std::ostream* out) {
    *out << c.name;
}

class TerminalAtOnceTest : public TerminalTest,
                           public ::testing::WithParamInterface<LateReplyCase> {};

// The tap's busy overlay is drawn as soon as its request is out, with what the member types
// meanwhile; the reply, released only once both are in sight, is drawn when it comes; the
// line typed while it was out waits on the screen and runs after the answer, against the
// screen the answer made.
TEST_P(TerminalAtOnceTest, ABusyTapShowsAtOnceAndALineTypedMeanwhileRunsAfterTheAnswer) {
    const LateReplyCase& c = GetParam();
    TerminalProgram app(programEnvironment(c.settings));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows(c.start)) << app.output();
    for (const auto& step : c.walk) {
        const std::size_t from = app.output().size();
        app.type(step.command + "\r");
        ASSERT_TRUE(app.frameShowsAfter(from, step.shows)) << step.command << "\n" << app.output();
    }

    support::HeldReplies held(c.reqType, service);
    std::size_t from = app.output().size();
    app.type(c.tap + "\r");
    ASSERT_TRUE(held.waitUntilHeld()) << app.output();
    ASSERT_TRUE(app.frameShowsAfter(from, "busy indicator ")) << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), c.answer)) << app.lastFrame();

    // A line to run and half of another, typed while the reply is held: the first waits above
    // the prompt, the second stays on it.
    const std::string waiting = "> " + c.ahead + "\r\n";
    from = app.output().size();
    app.type(c.ahead + "\rhel");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return app.frameDrawnAfter(from) && contains(frame, "busy indicator ") &&
               contains(frame, waiting) && frame.ends_with("\n> hel");
    })) << app.output();
    EXPECT_EQ(service.count(c.reqType), 1u);

    from = app.output().size();
    held.release();
    // The answer is drawn, and the line runs on the screen it made (the sign-in's tab bar; the
    // message field the answer emptied).
    ASSERT_TRUE(app.frameShowsAfter(from, c.answer)) << app.output();
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return contains(frame, c.aheadShows) && !contains(frame, waiting) &&
               frame.ends_with("\n> hel");
    })) << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), "error:")) << app.lastFrame();
    EXPECT_FALSE(contains(app.lastFrame(), "busy indicator ")) << app.lastFrame();
    EXPECT_EQ(service.count(c.reqType), 1u);

    app.type("\x15\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// Lines pasted while a reply is held wait above the prompt, a long paste counted, and run
// one after another once the answer is in, each after the previous one's screen has loaded.
class TerminalTypedAheadTest : public TerminalTest {};

TEST_F(TerminalTypedAheadTest, LinesPastedWhileAReplyIsOutWaitAboveThePromptThenRunInTurn) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.openSignIn()) << app.output();
    app.type("type textFieldUserName demo\rtype textFieldPassword secret\r");
    ASSERT_TRUE(app.frameShows("field textFieldPassword \"******\"")) << app.output();

    support::HeldReplies held("signin", service);
    app.type("tap btnSignin\r");
    ASSERT_TRUE(held.waitUntilHeld()) << app.output();
    const std::vector<std::string> pasted = {"tab 1", "tab 2", "tab 3", "tab 4",
                                             "tab 0", "tab 1", "tab 3", "tab 4"};
    std::string paste;
    for (const auto& line : pasted) paste += line + "\r";
    app.type(paste);
    std::string waiting;
    for (std::size_t i = 0; i < 5; ++i) waiting += "> " + pasted[i] + "\r\n";
    waiting += "-- 3 more waiting --\r\n> ";
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return contains(frame, "busy indicator ") && frame.ends_with(waiting);
    })) << app.output();

    const std::size_t from = app.output().size();
    held.release();
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return contains(frame, "tab 4 SupportViewController") && !contains(frame, "> tab") &&
               !contains(frame, "waiting") && frame.ends_with("\n> ");
    })) << app.output();
    const std::string seen = app.seenSince(from);
    EXPECT_FALSE(contains(seen, "error:")) << seen;
    // Each line's screen was drawn in turn.
    std::size_t at = 0;
    for (const auto& line : pasted) {
        at = seen.find("\n" + line + " ", at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << seen;
    }
    EXPECT_EQ(service.count("signin"), 1u);

    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// From the first screen to the sign-in screen, a name and a password typed, then the sign-in
// tapped while the double holds its reply: the busy overlay is up.
void tapSignInWhileHeld(TerminalProgram& app, const support::HeldReplies& held) {
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.openSignIn()) << app.output();
    app.type("type textFieldUserName demo\rtype textFieldPassword old\r");
    ASSERT_TRUE(app.frameShows("field textFieldPassword \"***\"")) << app.output();
    app.type("tap btnSignin\r");
    ASSERT_TRUE(held.waitUntilHeld()) << app.output();
}

// A secret typed ahead of the `type ID` that asks for it, while a reply is out: it is read
// only once the question is asked, so it is never shown, run nor kept in the history.
TEST_F(TerminalTypedAheadTest, ASecretTypedAheadOfItsQuestionStaysUnseen) {
    service.then("signin", support::refused({"Wrong password"}));
    support::HeldReplies held("signin", service);
    TerminalProgram app(programEnvironment());
    ASSERT_NO_FATAL_FAILURE(tapSignInWhileHeld(app, held));
    const std::size_t from = app.output().size();
    app.type("type textFieldPassword\rhunter2\r");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return app.frameDrawnAfter(from) && contains(frame, "busy indicator ") &&
               frame.ends_with("\n> type textFieldPassword\r\n> ");
    })) << app.output();

    held.release();
    ASSERT_TRUE(app.frameShows("field textFieldPassword \"*******\"")) << app.output();
    EXPECT_TRUE(contains(app.seenSince(from), "toast \"Wrong password")) << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), "error:")) << app.lastFrame();
    // Up brings back the sign-in's tap: neither the question nor its answer is in the history.
    const std::size_t mark = app.output().size();
    app.type("\x1b[A");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.lineToCursor() == "> tap btnSignin";
    })) << app.output().substr(mark);
    EXPECT_FALSE(contains(app.output(), "hunter2")) << app.output();
    EXPECT_EQ(service.count("signin"), 1u);

    app.type("\x15\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// The first screen is drawn at once while the request it started is out, busy state and all,
// and follows it: the answer is drawn when it comes.
TEST_F(TerminalTypedAheadTest, TheFirstScreenIsDrawnAtOnceWhileItsRequestIsOut) {
    support::HeldReplies held("dashboard", service);
    TerminalProgram app(programEnvironment(signedIn));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(held.waitUntilHeld()) << app.output();
    ASSERT_TRUE(app.frameShows("busy spinner ")) << app.output();
    EXPECT_TRUE(contains(app.lastFrame(), "tab 0 MainPageViewController")) << app.lastFrame();
    EXPECT_TRUE(contains(app.lastFrame(), "label labelAmount \"Loading...\"")) << app.lastFrame();
    const std::size_t from = app.output().size();
    held.release();
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        const std::string frame = app.lastFrame();
        return app.frameDrawnAfter(from) && contains(frame, "tab 0 MainPageViewController") &&
               !contains(frame, "busy ") && !contains(frame, "Loading...");
    })) << app.output();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// How the program ends while `type ID` without a text waits for its answer (a reply is out):
// Ctrl-C and Ctrl-D at the start of a line typed meanwhile act at once, as on an empty line,
// and so does a terminate signal. The question is never asked, nothing typed is shown, and
// what the program left unread is not left in the terminal's input queue for the shell.
struct WaitingLineEnding {
    const char* name;
    std::string keys;  // typed after the waiting line
    int signal;        // sent by the test after the keys (0: none)
    int status;        // the exit status, or -1 for an end by a signal
    int endedBy;       // that signal
};

void PrintTo(const WaitingLineEnding& ending, std::ostream* out) {
    *out << ending.name;
}

class TerminalWaitingLineTest : public TerminalTest,
                                public ::testing::WithParamInterface<WaitingLineEnding> {};

TEST_P(TerminalWaitingLineTest, EndsAtOnceAndLeavesNothingUnreadForTheShell) {
    const WaitingLineEnding& ending = GetParam();
    support::HeldReplies held("signin", service);
    TerminalProgram app(programEnvironment());
    ASSERT_NO_FATAL_FAILURE(tapSignInWhileHeld(app, held));
    const int side = app.openProgramSide();
    ASSERT_GE(side, 0) << std::strerror(errno);
    const std::size_t from = app.output().size();
    app.type("type textFieldPassword\r");
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        return app.frameDrawnAfter(from) &&
               app.lastFrame().ends_with("\n> type textFieldPassword\r\n> ");
    })) << app.output();
    app.type(ending.keys);
    if (ending.signal != 0) ::kill(app.pid(), ending.signal);

    // Once the program has ended, before the test's own descriptor goes and the terminal with
    // it: what is left in its input queue.
    const bool ended = app.readUntil([&](const std::string&) { return hasEnded(app.pid()); });
    int unread = -1;
    EXPECT_EQ(::ioctl(side, FIONREAD, &unread), 0) << std::strerror(errno);
    ::close(side);
    ASSERT_TRUE(ended) << app.output();
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(app.waitForExit(), ending.status) << app.output();
    EXPECT_EQ(app.endingSignal(), ending.endedBy);
    EXPECT_FALSE(contains(app.output(), "(hidden)")) << app.output();
    EXPECT_FALSE(contains(app.output(), "hunter2")) << app.output();
    EXPECT_FALSE(contains(app.output(), "s3cret")) << app.output();
    EXPECT_EQ(service.count("signin"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalWaitingLineTest,
    ::testing::Values(WaitingLineEnding{"CtrlC", "hunter2\r\x03s3cret\r", 0, -1, SIGINT},
                      WaitingLineEnding{"CtrlD", "hunter2\r\x04s3cret\r", 0, 0, 0},
                      WaitingLineEnding{"Terminate", "hunter2\r", SIGTERM, -1, SIGTERM}),
    [](const ::testing::TestParamInfo<WaitingLineEnding>& ending) { return ending.param.name; });

INSTANTIATE_TEST_SUITE_P(
    LateReplies, TerminalAtOnceTest,
    ::testing::Values(
        // The sign-in's overlay covers the screen; the tab bar comes with the answer.
        LateReplyCase{"SignIn",
                      "",
                      "screen SplashBtnViewController",
                      {{"tap btnSignin", "screen SignInViewController"},
                       {"type textFieldUserName demo", "field textFieldUserName \"demo\""},
                       {"type textFieldPassword secret", "field textFieldPassword \"******\""}},
                      "tap btnSignin",
                      "signin",
                      "screen MainTabBarController",
                      "tab 2",
                      "tab 2 MainProfileViewController"},
        // A message sent: the answer empties the field, and the text typed meanwhile goes in
        // after it.
        LateReplyCase{"SupportMessage",
                      signedIn,
                      "tab 0 MainPageViewController",
                      {{"tab 4", "field textFieldMessage "},
                       {"type textFieldMessage Hello", "field textFieldMessage \"Hello\""}},
                      "tap btnSendClick",
                      "ticket_send",
                      "toast \"Your message has been send successfully!\"",
                      "type textFieldMessage Again",
                      "field textFieldMessage \"Again\""}),
    [](const ::testing::TestParamInfo<LateReplyCase>& info) { return info.param.name; });

}  // namespace
