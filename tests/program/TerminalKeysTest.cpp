// member-app at a terminal: keys that land with a reply, Ctrl-C during a wait, and the lines
// after a slipped `type`.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "tests/program/TerminalFixture.h"
#include "tests/support/HeldDisk.h"
#include "tests/support/ScriptedReplies.h"

namespace {

using namespace terminal;

using TerminalKeysTest = TerminalTest;

// A withdrawal sent on a screen taller than the terminal: its answer shows the toast and reloads
// the history, and while the history is out the screen fits the terminal. A Page Down pressed
// then, as the toast appears, pages the screen that comes back.
TEST_F(TerminalKeysTest, PageDownPressedAsAReplysToastAppearsIsNotLost) {
    TerminalProgram app(programEnvironment(signedIn), 24, 80);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    app.type("tap collectionView/0/btnLeft\r");
    ASSERT_TRUE(app.frameShows("screen WithdrawalViewController")) << app.output();
    app.type("type textFieldAmount 20\r");
    ASSERT_TRUE(app.frameShows("field textFieldAmount \"20\"")) << app.output();
    ASSERT_TRUE(app.frameShows("-- lines 1-")) << app.lastFrame();

    support::HeldReplies sent("withdrawal_request", service);
    support::HeldReplies reload("withdrawal", service);
    std::size_t from = app.output().size();
    app.type("tap btnRequest\r");
    ASSERT_TRUE(sent.waitUntilHeld()) << app.output();
    ASSERT_TRUE(app.frameShowsAfter(from, "busy ")) << app.output();
    from = app.output().size();
    sent.release();
    ASSERT_TRUE(reload.waitUntilHeld()) << app.output();
    ASSERT_TRUE(app.frameShowsAfter(from, "toast \"Your request has been send successfully!\""))
        << app.output();
    // The page key, then a letter: once the letter is on the prompt's line, the key before it
    // has been read.
    app.type("\x1b[6~x");
    ASSERT_TRUE(app.readUntil([&](const std::string&) { return app.lineToCursor() == "> x"; }))
        << app.output();
    from = app.output().size();
    reload.release();
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return app.frameDrawnAfter(from) && contains(frame, "-- lines ") &&
               app.lineToCursor() == "> x";
    })) << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), "-- lines 1-")) << app.lastFrame();
    app.type("\x15\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// Ctrl-C on an empty line ends a wait under way, as it ends a shell's sleep: the program goes
// on, and the line that waited behind the wait runs.
TEST_F(TerminalKeysTest, CtrlCEndsAWaitAndTheProgramGoesOn) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    const std::size_t from = app.output().size();
    app.type("wait 3600\rhelp wait\r");
    // The wait runs once it no longer waits above the prompt; the line after it still does.
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return app.frameDrawnAfter(from) && frame.ends_with("\n> help wait\r\n> ") &&
               !contains(frame, "> wait 3600");
    })) << app.output();
    app.type("\x03");
    ASSERT_TRUE(app.frameShows("example: wait 4")) << app.output();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// A slip of the verb before a password (`typ textFieldPassword`, then the password) is taken
// as a slip of the field's name is: the line after it is taken unseen and dropped, typed ahead
// or not, the hint names `type`, and once the line has come the note says it was dropped. A
// password typed on a line of its own is never repeated in the error.
struct SlipCase {
    const char* verb;
    bool typedAhead;  // while the sign-in's reply is out
};

void PrintTo(const SlipCase& slip, std::ostream* out) {
    *out << slip.verb << (slip.typedAhead ? " typed ahead" : "");
}

class TerminalSlipTest : public TerminalTest, public ::testing::WithParamInterface<SlipCase> {};

TEST_P(TerminalSlipTest, ThePasswordAfterASlippedTypeIsNeverShown) {
    const SlipCase& slip = GetParam();
    const std::string slipped = std::string(slip.verb) + " textFieldPassword";
    constexpr std::string_view secret = "S3CRET-pw";
    service.then("signin", support::refused({"Wrong password"}));
    support::HeldReplies held("signin", service);
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.openSignIn()) << app.output();
    std::size_t from = app.output().size();
    if (slip.typedAhead) {
        app.type("type textFieldUserName ann\rtype textFieldPassword old\rtap btnSignin\r");
        ASSERT_TRUE(held.waitUntilHeld()) << app.output();
        from = app.output().size();
        app.type(slipped + "\r" + std::string(secret) + "\r");
        ASSERT_TRUE(app.readUntil([&](const std::string&) {
            return app.frameDrawnAfter(from) &&
                   app.lastFrame().ends_with("\n> " + slipped + "\r\n> ");
        })) << app.output();
        held.release();
    } else {
        held.release();
        app.type(slipped + "\r");
        const std::string question = "text for textFieldPassword, dropped (hidden): ";
        ASSERT_TRUE(app.readUntil([&](const std::string&) {
            return app.screen().cursorLine() == question && app.lineToCursor() == question;
        })) << app.output();
        app.type(std::string(secret) + "\r");
    }
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return contains(frame, "error: unknown command \"" + std::string(slip.verb) + "\"") &&
               contains(frame,
                        "\r\ndid you mean \"type\"?\r\n"
                        "the line typed after it was taken unseen and dropped\r\n> ") &&
               app.screen().cursorLine() == "> ";
    })) << app.output();

    EXPECT_FALSE(contains(app.output(), secret)) << app.output();

    // Typed as a command, the password is no slip of one: the error does not repeat it.
    from = app.output().size();
    app.type(std::string(secret) + "\r");
    ASSERT_TRUE(app.frameShowsAfter(from, "error: unknown command (help lists the commands)\r\n> "))
        << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), secret)) << app.lastFrame();
    EXPECT_EQ(service.count("signin"), slip.typedAhead ? 1u : 0u);
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

INSTANTIATE_TEST_SUITE_P(Slips, TerminalSlipTest,
                         ::testing::Values(SlipCase{"typ", false}, SlipCase{"tyep", false},
                                           SlipCase{"Type", false}, SlipCase{"typ", true}),
                         [](const auto& info) {
                             return std::string(info.param.verb) +
                                    (info.param.typedAhead ? "TypedAhead" : "");
                         });

// `type ID` without a text asks for the text of a field that is not secure on a prompt that
// shows it, and types it; Ctrl-C cancels the question. After a slip, Ctrl-C that skips the
// line to drop takes the note away and leaves the error.
TEST_F(TerminalKeysTest, AFieldThatIsNotSecureHasItsTextAskedForInSight) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.openSignIn()) << app.output();
    const std::string question = "text for textFieldUserName: ";
    app.type("type textFieldUserName\r");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.screen().cursorLine() == question && app.lineToCursor() == question;
    })) << app.output();
    app.type("ann lee");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.lineToCursor() == question + "ann lee";
    })) << app.output();
    app.type("\r");
    ASSERT_TRUE(app.frameShows("field textFieldUserName \"ann lee\"")) << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), "error:")) << app.lastFrame();

    app.type("type textFieldUserName\r");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.screen().cursorLine() == question;
    })) << app.output();
    app.type("bob\x03tap btnSignin\r");
    ASSERT_TRUE(app.frameShows("toast \"Password not entered!\"")) << app.output();
    EXPECT_TRUE(contains(app.lastFrame(), "field textFieldUserName \"ann lee\""))
        << app.lastFrame();

    const std::string note =
        "the line typed after it is taken unseen and dropped (Ctrl-C skips it)";
    app.type("type textFieldPasword\r");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return contains(app.lastFrame(), note) &&
               app.screen().cursorLine() == "text for textFieldPasword, dropped (hidden): ";
    })) << app.output();
    const std::size_t from = app.output().size();
    app.type("\x03");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return app.frameDrawnAfter(from) && !contains(frame, note) &&
               contains(frame, "\r\ndid you mean \"textFieldPassword\"?\r\n> ") &&
               app.screen().cursorLine() == "> ";
    })) << app.output();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
    EXPECT_EQ(service.count("signin"), 0u);
}

// However the member ends the program (quit, Ctrl-D, Ctrl-C on an empty line) while the disk
// holds the sign-in's write, what is typed as the end waits is not left in the terminal's input
// for the shell to run.
struct HeldEnding {
    const char* name;
    const char* keys;
    int status;  // the exit status, or -1 for an end by the interrupt
};

void PrintTo(const HeldEnding& ending, std::ostream* out) {
    *out << ending.name;
}

class TerminalHeldEndTest : public TerminalTest,
                            public ::testing::WithParamInterface<HeldEnding> {};

TEST_P(TerminalHeldEndTest, WhatIsTypedWhileTheEndWaitsIsNotLeftForTheShell) {
    const HeldEnding& ending = GetParam();
    auto environment = programEnvironment();
    support::HeldDisk disk;
    disk.hold();
    for (auto& change : disk.environment()) environment.push_back(std::move(change));
    TerminalProgram app(environment);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.openSignIn()) << app.output();
    app.type("type textFieldUserName ann\rtype textFieldPassword secret\rtap btnSignin\r");
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    const int side = app.openProgramSide();
    ASSERT_GE(side, 0) << std::strerror(errno);

    const std::size_t mark = app.output().size();
    app.type(ending.keys);
    // The editor has ended (what was typed before is dropped with it): the end waits for the
    // disk, and the keys typed now are the member's.
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        return output.find("\x1b[?1049l", mark) != std::string::npos;
    })) << app.output().substr(mark);
    app.type("echo LEAKED\r");
    const auto end = std::chrono::steady_clock::now() + terminalPatience;
    int queued = 0;
    while ((::ioctl(side, FIONREAD, &queued) != 0 || queued == 0) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    ASSERT_GT(queued, 0) << "the keys never reached the terminal's input";
    disk.release();

    // Once the program has ended, before the test's own descriptor goes and the terminal with
    // it: what is left in its input queue.
    const bool ended = app.readUntil([&](const std::string&) { return hasEnded(app.pid()); });
    int unread = -1;
    EXPECT_EQ(::ioctl(side, FIONREAD, &unread), 0) << std::strerror(errno);
    ::close(side);
    ASSERT_TRUE(ended) << app.output().substr(mark);
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(app.waitForExit(), ending.status) << app.output().substr(mark);
    EXPECT_EQ(app.endingSignal(), ending.status < 0 ? SIGINT : 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalHeldEndTest,
                         ::testing::Values(HeldEnding{"Quit", "quit\r", 0},
                                           HeldEnding{"CtrlD", "\x04", 0},
                                           HeldEnding{"CtrlC", "\x03", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
