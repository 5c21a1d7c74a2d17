// member-app at a terminal: keys that land with a reply, Ctrl-C during a wait, and the lines
// after a slipped `type`.

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/program/TerminalFixture.h"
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

}  // namespace
