// member-app at a terminal: a pseudo-terminal of the test's own, the program against the
// service double, typed at as a person types.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "tests/program/TerminalFixture.h"
#include "tests/support/HeldDisk.h"
#include "tests/support/PipedProgram.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using namespace terminal;

// The data folder the program's environment names.
std::filesystem::path dataFolder(const std::vector<std::string>& environment) {
    for (const auto& entry : environment)
        if (entry.starts_with("MEMBER_APP_DATA_DIR=")) return entry.substr(entry.find('=') + 1);
    return {};
}

TEST_F(TerminalTest, AHalfTypedLineOutlivesARedrawAndThenRuns) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    auto frameShows = [&app](std::string_view part) {
        return app.readUntil([&](const std::string&) {
            const std::string frame = app.lastFrame();
            return contains(frame, part) && frame.ends_with("> ");
        });
    };

    ASSERT_TRUE(frameShows("screen SplashBtnViewController")) << app.output();
    app.type("tap btnSignin\r");
    ASSERT_TRUE(frameShows("screen SignInViewController")) << app.output();
    app.type("tap btnSignin\r");
    ASSERT_TRUE(frameShows("toast \"Username not entered!\"")) << app.output();

    // Half a command while the toast shows; then the toast fades and the screen is drawn
    // again beneath the line, which stays as typed.
    app.type("type textFieldUserName de");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.lineToCursor() == "> type textFieldUserName de";
    })) << app.output();
    ASSERT_TRUE(contains(app.lastFrame(), "toast")) << "the toast faded before the line was typed";
    const std::size_t typed = app.output().size();
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return app.frameDrawnAfter(typed) && !contains(frame, "toast") &&
               contains(frame, "placeholder \"User name\"") &&
               frame.ends_with("> type textFieldUserName de") &&
               app.lineToCursor() == "> type textFieldUserName de";
    })) << app.output();

    app.type("mo\r");
    ASSERT_TRUE(frameShows("field textFieldUserName \"demo\"\r\n")) << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), "error:")) << app.lastFrame();
    // The line is in the history: the up arrow brings it back, Ctrl-U clears it again.
    app.type("\x1b[A");
    EXPECT_TRUE(app.readUntil([&](const std::string&) {
        return app.lineToCursor() == "> type textFieldUserName demo";
    })) << app.output();
    app.type("\x15");

    // Ctrl-D on the empty line ends the program and gives the normal screen back.
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
    EXPECT_TRUE(app.output().starts_with("\x1b[?1049h")) << app.output();
    EXPECT_TRUE(contains(app.output().substr(app.output().rfind("\x1b[?1049")), "\x1b[?1049l"))
        << app.output();
    EXPECT_EQ(service.count("signin"), 0u);
}

// Where the terminal cannot place the cursor (an editor's shell buffer says TERM=dumb; no TERM
// says nothing of it) the program writes plain lines: the dumps as piped, each followed by the
// prompt, and no escape sequence.
TEST_F(TerminalTest, ADumbTerminalGetsTheDumpsAsPipedWithAPrompt) {
    const std::string script = "tap btnSignn\nshow\n";
    support::PipedProgram piped(MEMBER_APP_PROGRAM,
                                {"MEMBER_APP_BASE_URL=" + service.baseUrl(),
                                 "MEMBER_APP_DATA_DIR=" + support::makeTempDir("piped").string()});
    ASSERT_TRUE(piped.started());
    piped.write(script);
    piped.closeInput();
    ASSERT_EQ(piped.waitForExit(terminalPatience), 0) << piped.output();

    for (const char* kind : {"TERM=dumb", ""}) {
        SCOPED_TRACE(kind);
        auto environment = programEnvironment();
        std::erase(environment, std::string("TERM=xterm"));
        if (*kind) environment.emplace_back(kind);
        TerminalProgram app(environment);
        ASSERT_TRUE(app.started()) << std::strerror(errno);
        // Each line typed once its prompt is there; the terminal echoes it.
        std::size_t typedAt = 0;
        auto prompted = [&] {
            return app.readUntil([&](const std::string& output) {
                return output.size() > typedAt && output.ends_with("> ");
            });
        };
        for (const char* line : {"tap btnSignn\r", "show\r"}) {
            ASSERT_TRUE(prompted()) << app.output();
            typedAt = app.output().size();
            app.type(line);
        }
        ASSERT_TRUE(prompted()) << app.output();
        app.type("\x04");
        EXPECT_EQ(app.waitForExit(), 0) << app.output();
        EXPECT_EQ(app.output().find('\x1b'), std::string::npos) << app.output();
        // The output, its prompts, echoes and carriage returns left out, is the piped one.
        std::string output = app.output();
        for (const std::string echoed : {"> tap btnSignn\r\n", "> show\r\n"})
            output.erase(output.find(echoed), echoed.size());
        EXPECT_TRUE(output.ends_with("> \r\n")) << output;
        output.resize(output.size() - 4);
        std::erase(output, '\r');
        EXPECT_EQ(output, piped.output());
    }
}

// The program's environment at a terminal that cannot place the cursor.
std::vector<std::string> dumbTerminal(std::vector<std::string> environment) {
    std::erase(environment, std::string("TERM=xterm"));
    environment.emplace_back("TERM=dumb");
    return environment;
}

// Whether what the program wrote after `from` ends with `part`.
bool endsWithAfter(const std::string& output, std::size_t from, std::string_view part) {
    return output.size() >= from + part.size() && output.ends_with(part);
}

bool echoes(const std::optional<termios>& modes) {
    return modes && (modes->c_lflag & ECHO) != 0;
}

// There, `type ID` without a text asks for the field's text on a prompt of its own: a secure
// field's with the terminal's echo off, so that the password reaches neither the screen nor the
// scrollback; another field's with the echo on. The text is typed as it was typed.
struct DumbQuestion {
    const char* name;
    std::string field;
    std::string prompt;
    std::string text;
    std::string shows;  // in the dump once the text is typed
    bool hidden;
};

void PrintTo(const DumbQuestion& question, std::ostream* out) {
    *out << question.name;
}

class DumbTerminalQuestionTest : public TerminalTest,
                                 public ::testing::WithParamInterface<DumbQuestion> {};

TEST_P(DumbTerminalQuestionTest, AsksForTheTextOnAPromptOfItsOwn) {
    const DumbQuestion& question = GetParam();
    TerminalProgram app(dumbTerminal(programEnvironment()));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.readUntil([](const std::string& output) { return output.ends_with("> "); }))
        << app.output();
    std::size_t from = app.output().size();
    app.type("tap btnSignin\r");
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        return endsWithAfter(output, from, "> ") &&
               contains(output.substr(from), "screen SignInViewController");
    })) << app.output();

    from = app.output().size();
    app.type("type " + question.field + "\r");
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        return endsWithAfter(output, from, question.prompt);
    })) << app.output().substr(from);
    EXPECT_EQ(echoes(app.programSideModes()), !question.hidden);
    if (question.hidden) {
        const auto modes = app.programSideModes();
        ASSERT_TRUE(modes);
        EXPECT_EQ(modes->c_cc[VQUIT], _POSIX_VDISABLE);
        EXPECT_EQ(modes->c_cc[VSUSP], _POSIX_VDISABLE);
    }
    const std::size_t asked = app.output().size();
    app.type(question.text + "\r");
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        return endsWithAfter(output, asked, "> ") && contains(output.substr(asked), question.shows);
    })) << app.output().substr(from);
    // The answer's line, then the dump as after any command.
    const std::string answered = app.output().substr(asked);
    EXPECT_TRUE(answered.starts_with(question.hidden
                                         ? "\r\nscreen SignInViewController\r\n"
                                         : question.text + "\r\nscreen SignInViewController\r\n"))
        << answered;
    EXPECT_FALSE(contains(answered, "error:")) << answered;
    EXPECT_EQ(contains(app.output(), question.text), !question.hidden) << app.output();
    const auto modes = app.programSideModes();
    ASSERT_TRUE(modes);
    EXPECT_TRUE(echoes(modes));
    EXPECT_EQ(modes->c_cc[VQUIT], '\x1c');
    EXPECT_EQ(modes->c_cc[VSUSP], '\x1a');

    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
    EXPECT_EQ(service.count("signin"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DumbTerminalQuestionTest,
    ::testing::Values(DumbQuestion{"Secure", "textFieldPassword",
                                   "text for textFieldPassword (hidden): ", "hunter2",
                                   "field textFieldPassword \"*******\"", true},
                      DumbQuestion{"Shown", "textFieldUserName",
                                   "text for textFieldUserName: ", "ann \"x\"",
                                   "field textFieldUserName \"ann \\\"x\\\"\"", false}),
    [](const auto& info) { return std::string(info.param.name); });

// An interrupt and a terminate that come together while the hidden answer is typed: the second
// ends the program at once, and the terminal gets its echo back, with what was typed and never
// read (the line after the answer) dropped rather than left for the shell. The program is
// stopped while the keys and both signals are sent, so that it takes them together.
TEST_F(TerminalTest, ADumbTerminalGetsItsEchoBackWhenASecondSignalEndsTheHiddenQuestion) {
    TerminalProgram app(dumbTerminal(programEnvironment()));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.readUntil([](const std::string& output) { return output.ends_with("> "); }))
        << app.output();
    app.type("tap btnSignin\rtype textFieldPassword\r");
    ASSERT_TRUE(app.readUntil([](const std::string& output) {
        return output.ends_with("text for textFieldPassword (hidden): ");
    })) << app.output();
    const int side = app.openProgramSide();
    ASSERT_GE(side, 0) << std::strerror(errno);

    ASSERT_EQ(::kill(app.pid(), SIGSTOP), 0);
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return support::processState(app.pid()) == 'T';
    })) << support::processState(app.pid());
    app.type("hunter2\rs3cret\r");
    int queued = 0;
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return ::ioctl(side, FIONREAD, &queued) == 0 && queued == 15;
    })) << queued;
    ASSERT_EQ(::kill(app.pid(), SIGINT), 0);
    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    ASSERT_EQ(::kill(app.pid(), SIGCONT), 0);

    // Once the program has ended, before the test's own descriptor goes and the terminal with
    // it: what is left in its input queue.
    const bool ended = app.readUntil([&](const std::string&) { return hasEnded(app.pid()); });
    int unread = -1;
    EXPECT_EQ(::ioctl(side, FIONREAD, &unread), 0) << std::strerror(errno);
    ::close(side);
    ASSERT_TRUE(ended) << app.output();
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(app.waitForExit(), -1) << app.output();
    EXPECT_EQ(app.endingSignal(), SIGTERM);
    const auto modes = app.programSideModes();
    ASSERT_TRUE(modes) << std::strerror(errno);
    EXPECT_TRUE(echoes(modes));
    EXPECT_EQ(modes->c_cc[VQUIT], '\x1c');
    EXPECT_FALSE(contains(app.output(), "hunter2")) << app.output();
    EXPECT_FALSE(contains(app.output(), "s3cret")) << app.output();
}

// What is typed while the end waits for the disk, after the member's Ctrl-C, is not left for
// the shell when a terminate then ends the program at once.
TEST_F(TerminalTest, ADumbTerminalLeavesNothingUnreadWhenASecondSignalEndsTheWaitForTheDisk) {
    auto environment = dumbTerminal(programEnvironment());
    support::HeldDisk disk;
    disk.hold();
    for (auto& change : disk.environment()) environment.push_back(std::move(change));
    TerminalProgram app(environment);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.readUntil([](const std::string& output) { return output.ends_with("> "); }))
        << app.output();
    app.type(
        "tap btnSignin\rtype textFieldUserName ann\rtype textFieldPassword secret\r"
        "tap btnSignin\r");
    ASSERT_TRUE(app.readUntil([](const std::string& output) {
        return output.ends_with("> ") && contains(output, "tab 0 MainPageViewController");
    })) << app.output();
    const int side = app.openProgramSide();
    ASSERT_GE(side, 0) << std::strerror(errno);

    const std::size_t mark = app.output().size();
    app.type("\x03");
    // The end waits for the disk, and has said so: the keys typed now are the member's.
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        return output.find("Ctrl-C again ends without them", mark) != std::string::npos;
    })) << app.output().substr(mark);
    app.type("echo LEAKED\r");
    int queued = 0;
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return ::ioctl(side, FIONREAD, &queued) == 0 && queued > 0;
    })) << "the keys never reached the terminal's input";
    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);

    const bool ended = app.readUntil([&](const std::string&) { return hasEnded(app.pid()); });
    int unread = -1;
    EXPECT_EQ(::ioctl(side, FIONREAD, &unread), 0) << std::strerror(errno);
    ::close(side);
    ASSERT_TRUE(ended) << app.output().substr(mark);
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(app.waitForExit(), -1) << app.output().substr(mark);
    EXPECT_EQ(app.endingSignal(), SIGTERM);
}

// A screen taller than the terminal is shown a window at a time: the top lines first, Page Down
// and Page Up move through it, and the prompt with the half-typed line stays at the bottom.
TEST_F(TerminalTest, PageDownAndPageUpShowAScreenTallerThanTheTerminal) {
    TerminalProgram app(programEnvironment(signedIn), 20);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    // Twenty rows: eighteen lines, where they are, and the prompt.
    ASSERT_TRUE(app.frameShows("-- lines 1-18 of ")) << app.output();
    EXPECT_TRUE(app.lastFrame().starts_with("screen MainTabBarController\r\ntab 0 "))
        << app.lastFrame();
    app.type("tab 2");
    app.type("\x1b[6~");
    ASSERT_TRUE(app.frameShows("-- lines 19-36 of ")) << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), "screen MainTabBarController")) << app.lastFrame();
    EXPECT_TRUE(app.readUntil([&](const std::string&) { return app.lineToCursor() == "> tab 2"; }))
        << app.output();
    app.type("\x1b[5~");
    ASSERT_TRUE(app.frameShows("-- lines 1-18 of ")) << app.output();
    // The command typed meanwhile runs, and its screen starts at the top again.
    app.type("\r");
    ASSERT_TRUE(app.frameShows("tab 2 MainProfileViewController")) << app.output();
    EXPECT_TRUE(contains(app.lastFrame(), "-- lines 1-18 of ")) << app.lastFrame();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// A command's screen shows the view it touched, until the member pages; a command that
// touches no view starts at the top.
TEST_F(TerminalTest, TheWindowShowsTheViewTheCommandTouched) {
    TerminalProgram app(programEnvironment(signedIn), 50, 200);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    std::size_t from = app.output().size();
    app.type("tab 1\r");
    ASSERT_TRUE(app.frameShowsAfter(from, "tab 1 MainProfitsViewController")) << app.output();
    // Once the history has come, the screen is taller than the terminal.
    ASSERT_TRUE(app.frameShowsAfter(from, ", more below")) << app.lastFrame();
    ASSERT_TRUE(app.lastFrame().starts_with("screen MainTabBarController\r\n")) << app.lastFrame();
    from = app.output().size();
    app.type("scroll tableView 10\r");
    ASSERT_TRUE(app.frameShowsAfter(from, "\r\n  row 10 \"")) << app.lastFrame();
    EXPECT_FALSE(contains(app.lastFrame(), "error:")) << app.lastFrame();
    // Paged up, the window stays where the member took it.
    app.type("\x1b[5~");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return !contains(app.lastFrame(), "\r\n  row 10 \"");
    })) << app.lastFrame();

    app.resize(24, 80);
    from = app.output().size();
    app.type("tab 4\r");
    ASSERT_TRUE(app.frameShowsAfter(from, "tab 4 SupportViewController")) << app.lastFrame();
    EXPECT_TRUE(app.lastFrame().starts_with("screen MainTabBarController\r\n")) << app.lastFrame();
    from = app.output().size();
    app.type("type textFieldMessage Hello\r");
    ASSERT_TRUE(app.frameShowsAfter(from, "field textFieldMessage \"Hello\"")) << app.lastFrame();
    EXPECT_TRUE(contains(app.lastFrame(), "-- lines ")) << app.lastFrame();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// An Enter on the terminal's last row scrolls it: the frame after it is drawn whole, as it
// would be on a clear screen.
TEST_F(TerminalTest, TheFrameAfterAnEnterOnTheLastRowIsWhole) {
    TerminalProgram app(programEnvironment(), 8, 80);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    std::size_t from = app.output().size();
    app.type("tap btnSignin\r");
    ASSERT_TRUE(app.frameShowsAfter(from, "screen SignInViewController")) << app.lastFrame();
    ASSERT_TRUE(contains(app.lastFrame(), "-- lines 1-")) << app.lastFrame();
    ASSERT_EQ(app.screen().cursorRow(), 7) << app.lastFrame();
    from = app.output().size();
    app.type("type textFieldUserName ann\r");
    ASSERT_TRUE(app.frameShowsAfter(from, "-- lines 1-")) << app.lastFrame();
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return !contains(app.lastFrame(), "> type textFieldUserName ann");
    })) << app.lastFrame();
    const std::string rewritten = app.lastFrame();
    EXPECT_TRUE(rewritten.starts_with("screen SignInViewController\r\n")) << rewritten;
    EXPECT_EQ(app.drawnWhole(), rewritten);
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// Tab completes command names, then the views on the screen; file names only for image.
TEST_F(TerminalTest, TabCompletesCommandsThenViewsAndFilesOnlyForImage) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    // Two commands start so: a second Tab shows both above the prompt.
    app.type("ta\t\t");
    ASSERT_TRUE(app.frameShows("tab  tap\r\n> ta")) << app.output();
    app.type("p btnSi\t");
    EXPECT_TRUE(app.readUntil([&](const std::string&) {
        return app.lineToCursor() == "> tap btnSignin ";
    })) << app.output();
    app.type("\r");
    ASSERT_TRUE(app.frameShows("screen SignInViewController")) << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), "tab  tap")) << "the matches outlived the command";
    // No file names for a view: the Tab changes nothing (it may ring the bell) before the
    // letter typed after it.
    auto endsWithTyped = [&app](const std::string& typed) {
        return app.readUntil(
            [&](const std::string&) { return app.lineToCursor() == "> " + typed; });
    };
    const std::string directory = support::sourceDir().string() + "/dem";
    app.type("tap " + directory + "\tX");
    EXPECT_TRUE(endsWithTyped("tap " + directory + "X")) << app.output();
    app.type("\x15image " + directory + "\tX");
    EXPECT_TRUE(endsWithTyped("image " + directory + "o/X")) << app.output();
    app.type("\x15\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// Whatever is over a screen taller than the terminal (a toast, an open sheet) is drawn below
// the status line, which says that more of the screen follows.
TEST_F(TerminalTest, AToastAndASheetStayInSightOnAScreenTallerThanTheTerminal) {
    TerminalProgram app(programEnvironment(signedIn), 24, 80);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    app.type("tap collectionView/0/btnLeft\r");
    ASSERT_TRUE(app.frameShows("screen WithdrawalViewController")) << app.output();
    app.type("type textFieldAmount 20\r");
    ASSERT_TRUE(app.frameShows("field textFieldAmount \"20\"")) << app.output();
    app.type("tap btnRequest\r");
    ASSERT_TRUE(
        app.frameShows(", more below (Page Up, Page Down) --\r\n"
                       "toast \"Your request has been send successfully!\"\r\n> "))
        << app.output();
    EXPECT_LE(app.frameRows(), 24) << app.lastFrame();

    app.type("tap btnBackClick\r");
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    app.type("tab 4\r");
    ASSERT_TRUE(app.frameShows("tab 4 SupportViewController")) << app.output();
    app.resize(10, 80);
    app.type("tap btnAttachClick\r");
    ASSERT_TRUE(
        app.frameShows(", more below (Page Up, Page Down) --\r\n"
                       "sheet \"Image Selection\"\r\n"))
        << app.output();
    EXPECT_TRUE(contains(app.lastFrame(), "  action 0 ")) << app.lastFrame();
    // The window shows the button tapped.
    EXPECT_TRUE(contains(app.lastFrame(), "\nbutton btnAttachClick ")) << app.lastFrame();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// The first frame drawn after the terminal shrinks is laid out for its new size.
TEST_F(TerminalTest, TheFrameAfterAResizeFitsTheNewSize) {
    TerminalProgram app(programEnvironment(signedIn), 40, 120);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    app.type("tab 2\r");
    ASSERT_TRUE(app.frameShows("tab 2 MainProfileViewController")) << app.output();
    ASSERT_TRUE(contains(app.lastFrame(), "-- lines 1-")) << app.lastFrame();
    const std::size_t before = app.output().size();
    ASSERT_TRUE(app.resize(15, 60)) << std::strerror(errno);
    // A frame at the new size follows, once its prompt is drawn. One drawn for a reply just as
    // the terminal changed may still have the old size: the program hears of the change a
    // moment later and draws again.
    std::string frame;
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        if (!app.frameDrawnAfter(before)) return false;
        frame = app.lastFrame();
        return contains(frame, "\r\n> ") && app.screen().cursorLine() == "> " &&
               app.frameRows() <= 15;
    })) << app.output();
    EXPECT_TRUE(frame.starts_with("screen MainTabBarController\r\n")) << frame;
    EXPECT_TRUE(contains(frame, ", more below (Page Up, Page Down) --")) << frame;
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// The terminal's size changes reach the program's loop as its ending signals do: blocked, read
// from its signal descriptor, with no handler of their own. Ignored by its starter, they stay
// ignored.
TEST_F(TerminalTest, SizeChangesComeThroughTheLoopsSignalDescriptorUnlessIgnored) {
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "ignored" : "at its default");
        TerminalProgram app(programEnvironment(), 40, 120, {MEMBER_APP_PROGRAM},
                            ignored ? std::vector<int>{SIGWINCH} : std::vector<int>{});
        ASSERT_TRUE(app.started()) << std::strerror(errno);
        ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
        EXPECT_EQ(support::signalIn(app.pid(), "SigBlk", SIGWINCH), !ignored);
        EXPECT_EQ(support::signalIn(app.pid(), "SigIgn", SIGWINCH), ignored);
        EXPECT_FALSE(support::signalIn(app.pid(), "SigCgt", SIGWINCH));
        app.type("\x04");
        EXPECT_EQ(app.waitForExit(), 0) << app.output();
    }
}

// Help's text is wrapped to the terminal's width and paged like the screen, from its first line.
TEST_F(TerminalTest, HelpIsWrappedToTheTerminalAndPaged) {
    TerminalProgram app(programEnvironment(), 15, 60);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    app.type("help\r");
    ASSERT_TRUE(app.frameShows("-- lines ")) << app.output();
    const auto lines = frameLines(app.lastFrame());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "commands:") << app.lastFrame();
    for (const auto& line : lines) EXPECT_LE(line.size(), 60u) << line;
    EXPECT_TRUE(contains(app.lastFrame(), ", more below")) << app.lastFrame();
    EXPECT_LE(app.frameRows(), 15) << app.lastFrame();
    // Paged to its end: the last commands and no more below.
    app.type("\x1b[6~\x1b[6~\x1b[6~");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return contains(frame, "end the program") && contains(frame, " (Page Up, Page Down) --") &&
               !contains(frame, "more below") && frame.ends_with("> ");
    })) << app.output();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// At a terminal help names the keys and the hidden prompt, and not --bail, which is for piped
// input.
// Ctrl-S, the terminal's stop key, stops nothing: with the terminal's output stopped, the next
// frame's write would hold the program, and every ending signal with it, until Ctrl-Q.
TEST_F(TerminalTest, CtrlSStopsNeitherTheFramesNorAnEndingSignal) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    app.type("\x13");
    app.type("help\r");
    ASSERT_TRUE(app.frameShows("\r\nkeys:\r\n")) << app.output();
    app.type("\x13");
    app.type("show\r");
    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    app.waitForExit();
    EXPECT_EQ(app.endingSignal(), SIGTERM) << app.output();
}

TEST_F(TerminalTest, HelpAtATerminalNamesTheKeys) {
    TerminalProgram app(programEnvironment(), 60, 100);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    app.type("help\r");
    ASSERT_TRUE(app.frameShows("\r\nkeys:\r\n")) << app.output();
    const std::string frame = app.lastFrame();
    for (const char* key :
         {"Page Up, Page Down", "Tab", "Up, Down", "Ctrl-L", "Ctrl-C", "Ctrl-D", "Ctrl-Z"})
        EXPECT_TRUE(contains(frame, "\r\n  " + std::string(key) + "  ")) << key << "\n" << frame;
    EXPECT_TRUE(contains(frame, "on a prompt of its own, hidden")) << frame;
    EXPECT_FALSE(contains(frame, "--bail")) << frame;
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// The first screen's status line names help; a mistyped view gets the nearest name, shown
// until the next command.
TEST_F(TerminalTest, TheFirstScreenNamesHelpAndAMistypedViewGetsTheNearestName) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    EXPECT_TRUE(contains(app.lastFrame(), "-- help lists the commands --\r\n> "))
        << app.lastFrame();
    app.type("tap btnSignn\r");
    ASSERT_TRUE(app.frameShows("error: no view \"btnSignn\"")) << app.output();
    EXPECT_TRUE(contains(app.lastFrame(), "\r\ndid you mean \"btnSignin\"?\r\n> "))
        << app.lastFrame();
    EXPECT_FALSE(contains(app.lastFrame(), "-- help lists the commands --")) << app.lastFrame();
    // The error stays below the screen until the next command, which takes it away.
    const std::size_t from = app.output().size();
    app.type("show\r");
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        const std::string frame = app.lastFrame();
        return app.frameDrawnAfter(from) && contains(frame, "screen SplashBtnViewController") &&
               !contains(frame, "error:") && !contains(frame, "> show") && frame.ends_with("\n> ");
    })) << app.output();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// An error and its hint break between words at the terminal's width, as help does.
TEST_F(TerminalTest, AnErrorBreaksBetweenWords) {
    const struct {
        unsigned short columns;
        const char* broken;
    } cases[] = {
        {80, "(show prints the\r\nscreen, help lists the commands)\r\ndid you mean"},
        {100, "help lists\r\nthe commands)\r\ndid you mean"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        TerminalProgram app(programEnvironment(), 24, c.columns);
        ASSERT_TRUE(app.started()) << std::strerror(errno);
        ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
        app.type("tap btnSignn\r");
        ASSERT_TRUE(app.frameShows("did you mean \"btnSignin\"?")) << app.output();
        EXPECT_TRUE(contains(app.lastFrame(), c.broken)) << app.lastFrame();
        for (const auto& line : frameLines(app.lastFrame()))
            EXPECT_LE(line.size(), c.columns) << line;
        app.type("\x04");
        EXPECT_EQ(app.waitForExit(), 0) << app.output();
    }
}

// A picture file completed with Tab is picked as completed; one that cannot be read says why.
TEST_F(TerminalTest, ACompletedPictureFileWorksAndAnUnreadableOneSaysWhy) {
    TerminalProgram app(programEnvironment(signedIn));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    app.type("tab 4\r");
    ASSERT_TRUE(app.frameShows("tab 4 SupportViewController")) << app.output();
    app.type("tap btnAttachClick\r");
    ASSERT_TRUE(app.frameShows("sheet \"Image Selection\"")) << app.output();
    app.type("tap sheet/1\r");
    ASSERT_TRUE(app.frameShows("screen ImagePicker")) << app.output();
    app.type("image /nonexistent.png\r");
    ASSERT_TRUE(
        app.frameShows("error: cannot read \"/nonexistent.png\"\r\n"
                       "reason: No such file or directory\r\n> "))
        << app.output();
    const std::string file =
        (support::sourceDir() / "demo/files/assets/files/attach1.png").string();
    app.type("image " + file.substr(0, file.size() - 5) + "\t");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.lineToCursor() == "> image " + file;
    })) << app.output();
    app.type("\r");
    ASSERT_TRUE(app.frameShows("tab 4 SupportViewController")) << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), "error:")) << app.lastFrame();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// With no locale set up, the editor still counts characters as the program does (UTF-8):
// the arrows, Backspace and insertion move by a whole character.
TEST_F(TerminalTest, TheEditorCountsCharactersInUtf8WhateverTheLocale) {
    TerminalProgram app(programEnvironment({}, true));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.openSignIn()) << app.output();
    app.type("type textFieldUserName caf\xc3\xa9\x1b[D\x1b[D\x1b[D\x1b[DX\r");
    ASSERT_TRUE(app.frameShows("field textFieldUserName \"Xcaf\xc3\xa9\"")) << app.output();
    app.type("type textFieldUserName caf\xc3\xa9!\x7f\x7f\r");
    ASSERT_TRUE(app.frameShows("field textFieldUserName \"caf\"")) << app.output();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// Ctrl-C drops a half-typed line and the program goes on; on an empty line it ends the
// program by the interrupt, giving the terminal back.
TEST_F(TerminalTest, CtrlCCancelsAHalfTypedLineAndQuitsOnAnEmptyOne) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    app.type("tap btnSignin");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.lineToCursor() == "> tap btnSignin";
    })) << app.output();
    app.type("\x03");
    app.type("show\r");
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    ASSERT_TRUE(app.readUntil([&](const std::string&) { return app.lastFrame().ends_with("> "); }))
        << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), "error:")) << app.lastFrame();

    app.type("\x03");
    EXPECT_EQ(app.waitForExit(), -1) << app.output();
    EXPECT_EQ(app.endingSignal(), SIGINT);
    const auto after = app.programSideModes();
    ASSERT_TRUE(after) << std::strerror(errno);
    EXPECT_EQ(after->c_lflag & (ICANON | ECHO | ISIG), tcflag_t(ICANON | ECHO | ISIG));
    EXPECT_EQ(after->c_cc[VINTR], '\x03');
}

// Ctrl-C on an empty line ends the program as every interrupt does: the member's sign-in
// reaches the disk first, however slow the disk (a preloaded library holds its writes). After
// the member's `quit`, with the disk holding that write, the terminal is given back and says
// why the program waits: Ctrl-C then is the member's second word, and ends the program at once,
// without the write.
class TerminalHeldSignInTest : public TerminalTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TerminalHeldSignInTest, CtrlCEndsAfterTheSettingsAreOnDiskUnlessItIsTheSecondWord) {
    const bool afterQuit = GetParam();
    auto environment = programEnvironment();
    const std::filesystem::path data = dataFolder(environment);
    support::HeldDisk disk;
    disk.hold();
    for (auto& change : disk.environment()) environment.push_back(std::move(change));
    TerminalProgram app(environment);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.openSignIn()) << app.output();
    app.type("type textFieldUserName ann\rtype textFieldPassword secret\rtap btnSignin\r");
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();

    const std::size_t mark = app.output().size();
    if (afterQuit) {
        app.type("quit\r");
        ASSERT_TRUE(app.readUntil([&](const std::string& output) {
            return output.find("Ctrl-C again ends without them", mark) != std::string::npos;
        })) << app.output().substr(mark);
    }
    app.type("\x03");
    if (!afterQuit) disk.release();
    EXPECT_EQ(app.waitForExit(), -1) << app.output().substr(mark);
    disk.release();
    EXPECT_EQ(app.endingSignal(), SIGINT);
    EXPECT_EQ(platform::UserDefaults(data / "settings.json").stringForKey("USER_ID"),
              afterQuit ? "" : "1001");
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalHeldSignInTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "AfterQuitAtOnce" : "OnAnEmptyLine");
});

// `type` without a text into a secure field asks for the text without showing it; a secure
// field's text typed on the command line is kept out of the history.
TEST_F(TerminalTest, ASecureFieldsTextIsTypedUnseenAndKeptOutOfTheHistory) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.openSignIn()) << app.output();
    const std::string question = "text for textFieldPassword (hidden): ";
    app.type("type textFieldPassword\r");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.screen().cursorLine() == question && app.lineToCursor() == question;
    })) << app.output();
    std::size_t mark = app.output().size();
    app.type("s3cr\xc3\xa9t\r");
    ASSERT_TRUE(app.frameShows("field textFieldPassword \"******\"")) << app.output();
    EXPECT_FALSE(contains(app.output().substr(mark), "s3cr")) << app.output().substr(mark);

    app.type("type textFieldPassword open5esame\r");
    ASSERT_TRUE(app.frameShows("field textFieldPassword \"**********\"")) << app.output();
    mark = app.output().size();
    // Up brings back the line before, not the one with the password.
    app.type("\x1b[A");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.lineToCursor() == "> tap btnSignin";
    })) << app.output().substr(mark);
    EXPECT_FALSE(contains(app.output().substr(mark), "open5esame")) << app.output().substr(mark);
    app.type("\x15");

    // Ctrl-C cancels the question: a line that comes with it in one read is a command again,
    // never the secret.
    app.type("type textFieldPassword\r");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.screen().cursorLine() == question && app.lineToCursor() == question;
    })) << app.output();
    app.type("\x03type textFieldUserName kept\r");
    ASSERT_TRUE(app.frameShows("field textFieldUserName \"kept\"")) << app.output();
    EXPECT_TRUE(contains(app.lastFrame(), "field textFieldPassword \"**********\""))
        << app.lastFrame();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
    EXPECT_EQ(service.count("signin"), 0u);
}

// From its first frame to its end the editor keeps its own modes: between the lines it runs,
// the terminal never echoes what is typed (a secret typed ahead) nor sends Ctrl-C as a signal.
TEST_F(TerminalTest, TheTerminalKeepsTheEditorsModesBetweenLines) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    const int side = app.openProgramSide();
    ASSERT_GE(side, 0) << std::strerror(errno);
    std::atomic<bool> done{false};
    std::atomic<int> cooked{0};
    std::thread watcher([&] {
        termios modes{};
        while (!done.load())
            if (::tcgetattr(side, &modes) == 0 &&
                ((modes.c_lflag & (ICANON | ECHO)) != 0 || modes.c_cc[VINTR] == '\x03'))
                ++cooked;
    });
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "show\r";
    app.type(lines + "help wait\r");
    const bool drawn = app.frameShows("example: wait 4");
    done = true;
    watcher.join();
    ::close(side);
    ASSERT_TRUE(drawn) << app.output();
    EXPECT_EQ(cooked.load(), 0);
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// A second Tab lists the matches by their last part, in columns, as shells list file names.
TEST_F(TerminalTest, CompletionsAreListedByTheirLastPartInColumns) {
    TerminalProgram app(programEnvironment(signedIn));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    app.type("tap collectionView/0/\t\t");
    // The listing: a line of the frame above the prompt with more than one match on it.
    std::string listing;
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const auto lines = frameLines(app.lastFrame());
        if (lines.size() < 2 || !lines.back().starts_with("> tap collectionView/0/")) return false;
        listing = lines[lines.size() - 2];
        return contains(listing, "btnLeft") || contains(listing, "btnRight");
    })) << app.output();
    EXPECT_TRUE(contains(listing, "btnLeft")) << listing;
    EXPECT_TRUE(contains(listing, "btnRight")) << listing;
    EXPECT_TRUE(contains(listing, "labelAmount")) << listing;
    EXPECT_FALSE(contains(listing, "/")) << listing;
    app.type("\x15\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// A program ended by a signal, an abort or a bad access for a fatal error among them, first gives
// the terminal its normal screen and modes back; so does Ctrl-\ (a quit from the terminal
// itself), which ends the program as the quit signal does.
struct TerminalEnding {
    int signal;
    const char* keys;  // typed at the terminal instead of sending the signal, or nullptr
};

void PrintTo(const TerminalEnding& ending, std::ostream* out) {
    *out << ::sigabbrev_np(ending.signal) << (ending.keys ? " typed" : " sent");
}

class TerminalEndingTest : public TerminalTest,
                           public ::testing::WithParamInterface<TerminalEnding> {};

TEST_P(TerminalEndingTest, TheTerminalIsGivenBackFirst) {
    const int signal = GetParam().signal;
    // The terminal's line modes, which the line editor turns off while it reads.
    constexpr tcflag_t lineModes = ICANON | ECHO;
    // The program inherits the limit: an abort leaves no core file behind.
    rlimit core{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    core.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);
    TerminalProgram app(programEnvironment(signedIn));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    const auto editing = app.programSideModes();
    ASSERT_TRUE(editing) << std::strerror(errno);
    ASSERT_NE(editing->c_lflag & lineModes, lineModes);
    // The signal comes to a quiet program, asleep in its loop: a thread sanitizer that takes
    // it in the middle of its own bookkeeping would wait for ever on its own lock when the
    // handler puts the earlier action back (a line runs only once the program is quiet).
    app.type("help wait\r");
    ASSERT_TRUE(app.frameShows("example: wait 4")) << app.output();
    const auto end = std::chrono::steady_clock::now() + terminalPatience;
    while (!mainThreadAsleepInItsLoop(app.pid()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(mainThreadAsleepInItsLoop(app.pid())) << support::kernelWait(app.pid());

    if (GetParam().keys) {
        app.type(GetParam().keys);
    } else {
        ASSERT_EQ(::kill(app.pid(), signal), 0);
    }
    const int status = app.waitForExit();
    if (signal == SIGSEGV && status > 0) {
        // A sanitizer took the bad access over, with its report and its own exit status.
        EXPECT_TRUE(contains(app.output(), "Sanitizer")) << app.output();
    } else {
        EXPECT_EQ(status, -1) << app.output();
        EXPECT_EQ(app.endingSignal(), signal);
    }
    const auto after = app.programSideModes();
    ASSERT_TRUE(after) << std::strerror(errno);
    EXPECT_EQ(after->c_lflag & lineModes, lineModes);
    EXPECT_TRUE(contains(app.output().substr(app.output().rfind("\x1b[?1049")), "\x1b[?1049l"))
        << app.output();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminalEndingTest,
    ::testing::Values(TerminalEnding{SIGINT, nullptr}, TerminalEnding{SIGHUP, nullptr},
                      TerminalEnding{SIGTERM, nullptr}, TerminalEnding{SIGABRT, nullptr},
                      TerminalEnding{SIGSEGV, nullptr}, TerminalEnding{SIGQUIT, "\x1c"}),
    [](const auto& info) {
        return std::string(::sigabbrev_np(info.param.signal)) + (info.param.keys ? "Key" : "");
    });

// Started with quit and suspend ignored (a script's background job), Ctrl-\ and Ctrl-Z leave
// the program and its screen as they are.
TEST_F(TerminalTest, QuitAndSuspendKeysStayIgnoredWhenTheStarterIgnoredThem) {
    TerminalProgram app(programEnvironment(), 60, 120, {MEMBER_APP_PROGRAM}, {SIGQUIT, SIGTSTP});
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    const std::size_t mark = app.output().size();
    app.type("\x1c\x1a");
    app.type("tap btnSignin\r");
    ASSERT_TRUE(app.frameShowsAfter(mark, "screen SignInViewController")) << app.output();
    EXPECT_FALSE(contains(app.output().substr(mark), "\x1b[?1049l")) << app.output().substr(mark);
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// The lock's Save waits for the disk, a save the member is told about; Ctrl-C is taken
// meanwhile. It ends the program once the lock is on disk; as the disk keeps it, the terminal is
// given back and says why the program waits, and a second Ctrl-C ends it at once, without the
// lock. A SIGTERM from outside is taken the same way; what was typed during the wait and never
// read (the terminal's own Ctrl-C flushes it; a signal from outside does not) is not left for
// the shell.
enum class SaveEnding { secondCtrlC, lockOnDisk, terminatedWithKeysTyped };

class TerminalSaveTest : public TerminalTest, public ::testing::WithParamInterface<SaveEnding> {};

TEST_P(TerminalSaveTest, AnEndingDuringTheLocksSaveIsTaken) {
    const SaveEnding ending = GetParam();
    const int signal = ending == SaveEnding::terminatedWithKeysTyped ? SIGTERM : SIGINT;
    auto environment = programEnvironment(signedIn);
    const std::filesystem::path data = dataFolder(environment);
    support::HeldDisk disk(R"("LOGIN_TYPE":"2")");
    for (auto& change : disk.environment()) environment.push_back(std::move(change));
    TerminalProgram app(environment);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    const int side = app.openProgramSide();
    ASSERT_GE(side, 0) << std::strerror(errno);
    app.type("tab 2\r");
    ASSERT_TRUE(app.frameShows("tab 2 MainProfileViewController")) << app.output();
    app.type("tap btnEditText\r");
    ASSERT_TRUE(app.frameShows("editSaveApp")) << app.output();

    disk.hold();
    app.type(
        "segment collectionView/1/editSegmentLoginType 2\r"
        "type collectionView/1/editLoginPin 123456\r"
        "tap collectionView/1/editSaveApp\r");
    // The Save waits for the disk: meanwhile the terminal's own Ctrl-C interrupts again.
    const auto end = std::chrono::steady_clock::now() + terminalPatience;
    for (auto modes = app.programSideModes();
         !(modes && modes->c_cc[VINTR] == '\x03') && std::chrono::steady_clock::now() < end;
         modes = app.programSideModes())
        std::this_thread::sleep_for(5ms);
    const auto waiting = app.programSideModes();
    ASSERT_TRUE(waiting && waiting->c_cc[VINTR] == '\x03') << app.output();
    const std::size_t mark = app.output().size();
    if (signal == SIGTERM) {
        app.type("s3cret\r");
        ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    } else {
        app.type("\x03");
    }
    constexpr std::string_view note = "Ctrl-C again ends without them";
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        return output.find(note, mark) != std::string::npos;
    })) << app.output().substr(mark);
    const std::string after = app.output().substr(mark);
    EXPECT_LT(after.find("\x1b[?1049l"), after.find(note)) << after;

    if (ending == SaveEnding::secondCtrlC)
        app.type("\x03");
    else
        disk.release();
    // Once the program has ended, before the test's own descriptor goes and the terminal with
    // it: what is left in its input queue.
    const bool ended = app.readUntil([&](const std::string&) { return hasEnded(app.pid()); });
    int unread = -1;
    EXPECT_EQ(::ioctl(side, FIONREAD, &unread), 0) << std::strerror(errno);
    ::close(side);
    ASSERT_TRUE(ended) << app.output().substr(mark);
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(app.waitForExit(), -1) << app.output().substr(mark);
    disk.release();
    EXPECT_EQ(app.endingSignal(), signal);
    const auto modes = app.programSideModes();
    ASSERT_TRUE(modes) << std::strerror(errno);
    EXPECT_EQ(modes->c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
    std::ifstream settings(data / "settings.json");
    const auto stored = nlohmann::json::parse(settings, nullptr, false);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored.value("LOGIN_TYPE", ""), ending == SaveEnding::secondCtrlC ? "0" : "2")
        << stored.dump();
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalSaveTest,
                         ::testing::Values(SaveEnding::secondCtrlC, SaveEnding::lockOnDisk,
                                           SaveEnding::terminatedWithKeysTyped),
                         [](const auto& info) {
                             switch (info.param) {
                                 case SaveEnding::secondCtrlC:
                                     return std::string("SecondCtrlCEndsAtOnce");
                                 case SaveEnding::lockOnDisk:
                                     return std::string("EndsOnceTheLockIsOnDisk");
                                 case SaveEnding::terminatedWithKeysTyped:
                                     return std::string("TerminatedWithKeysTypedMeanwhile");
                             }
                             return std::string();
                         });

// Idle at the main page, the program sleeps: nothing wakes its main thread while nothing
// happens (before, it woke about fifty times a second to look for changes).
TEST_F(TerminalTest, TheMainThreadSleepsWhileNothingHappens) {
    TerminalProgram app(programEnvironment(signedIn));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    // The first screen is drawn at once, with its requests out: a line typed now runs once
    // the program is quiet, and its frame says so.
    app.type("help wait\r");
    ASSERT_TRUE(app.frameShows("example: wait 4")) << app.output();
    const long long before = mainThreadWakeUps(app.pid());
    ASSERT_GE(before, 0) << "no scheduler statistics here";
    std::this_thread::sleep_for(2s);
    EXPECT_LE(mainThreadWakeUps(app.pid()) - before, 2);
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

}  // namespace
