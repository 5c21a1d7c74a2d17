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

#include "tests/support/HeldDisk.h"
#include "tests/support/PipedProgram.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr std::string_view terminalClear = "\x1b[H\x1b[2J";
// Sanitizer builds start slowly and a toast takes about four seconds to fade: every wait is
// generous, and each one still has an end.
constexpr auto terminalPatience = 60s;

// member-app on the slave side of a pseudo-terminal; the test holds the master side.
class TerminalProgram {
  public:
    explicit TerminalProgram(const std::vector<std::string>& environment, unsigned short rows = 60,
                             unsigned short columns = 120) {
        // Everything the child needs is made before the fork: it only executes.
        std::vector<char*> envp;
        for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        const std::string program = MEMBER_APP_PROGRAM;
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
    }

    ~TerminalProgram() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    bool started() const { return pid_ > 0 && master_ >= 0; }

    // The terminal takes a new size, as a window does when a person drags it (the program is
    // told by a window-change signal).
    bool resize(unsigned short rows, unsigned short columns) {
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        return ::ioctl(master_, TIOCSWINSZ, &size) == 0;
    }
    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }

    void type(std::string_view keys) {
        while (!keys.empty()) {
            const ssize_t n = ::write(master_, keys.data(), keys.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            keys.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Reads what the program draws until `done` holds for it (true) or the patience ends.
    bool readUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds patience = terminalPatience) {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (!done(output_)) {
            if (std::chrono::steady_clock::now() >= end || !readSome(100ms)) return done(output_);
        }
        return true;
    }

    // Waits for the program to end; its exit status, or -1.
    int waitForExit(std::chrono::milliseconds patience = terminalPatience) {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < end) {
            readSome(50ms);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                status_ = status;
                while (readSome(10ms)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

    // The signal that ended the program (after waitForExit), or 0.
    int endingSignal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

    // The modes of the program's side of the terminal, read through a descriptor of the test's
    // own (closed again, so that the terminal still ends with the program).
    std::optional<termios> programSideModes() const {
        const int side = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (side < 0) return std::nullopt;
        termios modes{};
        const bool read = ::tcgetattr(side, &modes) == 0;
        ::close(side);
        return read ? std::optional<termios>(modes) : std::nullopt;
    }

    // Reads until the frame drawn last shows `part` and has its prompt line below the screen
    // (a half-typed line may follow the prompt).
    bool frameShows(std::string_view part) {
        return readUntil([&](const std::string&) {
            const std::string frame = lastFrame();
            return frame.find(part) != std::string::npos &&
                   (frame.starts_with("> ") || frame.find("\n> ") != std::string::npos);
        });
    }

    // The frame drawn last: what follows the last clear-screen.
    std::string lastFrame() const {
        const auto at = output_.rfind(terminalClear);
        return at == std::string::npos ? output_ : output_.substr(at + terminalClear.size());
    }

  private:
    // False once the terminal has gone (the program ended).
    bool readSome(std::chrono::milliseconds wait) {
        return support::readAvailable(master_, output_, wait);
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string output_;
};

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// The lines of a frame as the terminal shows them (without the carriage returns).
std::vector<std::string> frameLines(const std::string& frame) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : frame) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        line += c;
    }
    lines.push_back(std::move(line));
    return lines;
}

// The terminal rows a frame takes at `columns`: its lines wrapped (the prompt's line is one).
int frameRows(const std::string& frame, int columns) {
    int rows = 0;
    for (const auto& line : frameLines(frame)) {
        const auto characters = std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        rows += std::max<int>(1, static_cast<int>((characters + columns - 1) / columns));
    }
    return rows;
}

// A member signed in before: the program starts at the main page.
constexpr const char* signedIn = R"({"USER_ID": "1001", "LOGIN_TYPE": "0"})";

// The times the main thread of a process has been woken to run so far (from the kernel's
// scheduler statistics), or -1.
long long mainThreadWakeUps(pid_t pid) {
    std::ifstream stats("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                        "/schedstat");
    long long onCpu = 0;
    long long waiting = 0;
    long long slices = -1;
    stats >> onCpu >> waiting >> slices;
    return stats ? slices : -1;
}

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::loadDemoScenario(service))
            << "no demo/scenario.json below " << support::sourceDir();
    }

    // The test's environment for the program: the double's address, a data folder of its own,
    // a terminal type, and no certificate file. `settings`, when given, are the stored
    // settings the program starts with.
    // `withoutLocale` leaves the locale's variables out and names the C locale, as on a
    // system where none is set up.
    std::vector<std::string> programEnvironment(const std::string& settings = {},
                                                bool withoutLocale = false) {
        std::vector<std::string> environment;
        if (withoutLocale) environment.push_back("LC_ALL=C");
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text = *entry;
            if (text.starts_with("MEMBER_APP_") || text.starts_with("TERM=")) continue;
            if (withoutLocale && (text.starts_with("LANG=") || text.starts_with("LC_") ||
                                  text.starts_with("LANGUAGE=")))
                continue;
            environment.emplace_back(text);
        }
        environment.push_back("MEMBER_APP_BASE_URL=" + service.baseUrl());
        const auto data = support::makeTempDir("terminal");
        if (!settings.empty()) std::ofstream(data / "settings.json") << settings;
        environment.push_back("MEMBER_APP_DATA_DIR=" + data.string());
        environment.push_back("TERM=xterm");
        return environment;
    }

    support::ServiceDouble service;
};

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
    ASSERT_TRUE(app.readUntil([](const std::string& output) {
        return output.ends_with("type textFieldUserName de");
    })) << app.output();
    ASSERT_TRUE(contains(app.lastFrame(), "toast")) << "the toast faded before the line was typed";
    const std::size_t typed = app.output().size();
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        const std::string frame = app.lastFrame();
        return output.find(terminalClear, typed) != std::string::npos &&
               !contains(frame, "toast") && contains(frame, "placeholder \"User name\"") &&
               frame.ends_with("> type textFieldUserName de");
    })) << app.output();

    app.type("mo\r");
    ASSERT_TRUE(frameShows("field textFieldUserName \"demo\"\r\n")) << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), "error:")) << app.lastFrame();
    // The line is in the history: the up arrow brings it back, Ctrl-U clears it again.
    app.type("\x1b[A");
    EXPECT_TRUE(app.readUntil([](const std::string& output) {
        return output.ends_with("type textFieldUserName demo");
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
    EXPECT_TRUE(app.readUntil([](const std::string& output) {
        return output.ends_with("> tab 2");
    })) << app.output();
    app.type("\x1b[5~");
    ASSERT_TRUE(app.frameShows("-- lines 1-18 of ")) << app.output();
    // The command typed meanwhile runs, and its screen starts at the top again.
    app.type("\r");
    ASSERT_TRUE(app.frameShows("tab 2 MainProfileViewController")) << app.output();
    EXPECT_TRUE(contains(app.lastFrame(), "-- lines 1-18 of ")) << app.lastFrame();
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
    EXPECT_TRUE(app.readUntil([](const std::string& output) {
        return output.ends_with("tap btnSignin ");
    })) << app.output();
    app.type("\r");
    ASSERT_TRUE(app.frameShows("screen SignInViewController")) << app.output();
    EXPECT_FALSE(contains(app.lastFrame(), "tab  tap")) << "the matches outlived the command";
    // No file names for a view: the Tab changes nothing (it may ring the bell) before the
    // letter typed after it.
    auto endsWithTyped = [&app](const std::string& typed) {
        return app.readUntil([&](std::string output) {
            std::erase(output, '\a');
            return output.ends_with(typed);
        });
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
    EXPECT_LE(frameRows(app.lastFrame(), 80), 24) << app.lastFrame();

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
    EXPECT_TRUE(app.lastFrame().starts_with("screen MainTabBarController\r\n")) << app.lastFrame();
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
    // The first frame after the resize, once its prompt is drawn.
    std::string frame;
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        const auto start = output.find(terminalClear, before);
        if (start == std::string::npos) return false;
        const auto end = output.find(terminalClear, start + terminalClear.size());
        frame = output.substr(
            start + terminalClear.size(),
            end == std::string::npos ? std::string::npos : end - start - terminalClear.size());
        return contains(frame, "\r\n> ");
    })) << app.output();
    EXPECT_TRUE(frame.starts_with("screen MainTabBarController\r\n")) << frame;
    EXPECT_TRUE(contains(frame, ", more below (Page Up, Page Down) --")) << frame;
    EXPECT_LE(frameRows(frame, 60), 15) << frame;
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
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
    EXPECT_LE(frameRows(app.lastFrame(), 60), 15) << app.lastFrame();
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

// The first screen's status line names help; a mistyped view gets the nearest name.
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
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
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
    ASSERT_TRUE(app.readUntil([&](std::string output) {
        std::erase(output, '\a');
        return output.ends_with(file);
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
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    app.type("tap btnSignin\r");
    ASSERT_TRUE(app.frameShows("screen SignInViewController")) << app.output();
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
    ASSERT_TRUE(app.readUntil([](const std::string& output) {
        return output.ends_with("tap btnSignin");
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
// reaches the disk first, however slow the disk (a preloaded library holds its writes).
TEST_F(TerminalTest, CtrlCOnAnEmptyLineEndsAfterTheSettingsAreOnDisk) {
    auto environment = programEnvironment();
    std::filesystem::path data;
    for (const auto& entry : environment)
        if (entry.starts_with("MEMBER_APP_DATA_DIR=")) data = entry.substr(entry.find('=') + 1);
    support::HeldDisk disk;
    disk.hold();
    for (auto& change : disk.environment()) environment.push_back(std::move(change));
    TerminalProgram app(environment);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    app.type("tap btnSignin\r");
    ASSERT_TRUE(app.frameShows("screen SignInViewController")) << app.output();
    app.type("type textFieldUserName ann\rtype textFieldPassword secret\rtap btnSignin\r");
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();

    app.type("\x03");
    disk.release();
    EXPECT_EQ(app.waitForExit(), -1) << app.output();
    EXPECT_EQ(app.endingSignal(), SIGINT);
    std::ifstream settings(data / "settings.json");
    const auto stored = nlohmann::json::parse(settings, nullptr, false);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored.value("USER_ID", ""), "1001") << stored.dump();
}

// `type` without a text into a secure field asks for the text without showing it; a secure
// field's text typed on the command line is kept out of the history.
TEST_F(TerminalTest, ASecureFieldsTextIsTypedUnseenAndKeptOutOfTheHistory) {
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    app.type("tap btnSignin\r");
    ASSERT_TRUE(app.frameShows("screen SignInViewController")) << app.output();
    app.type("type textFieldPassword\r");
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        return output.ends_with("text for textFieldPassword (hidden): \x1b[K");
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
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        return output.ends_with("tap btnSignin");
    })) << app.output().substr(mark);
    EXPECT_FALSE(contains(app.output().substr(mark), "open5esame")) << app.output().substr(mark);
    app.type("\x15");

    // Ctrl-C cancels the question: a line that comes with it in one read is a command again,
    // never the secret.
    app.type("type textFieldPassword\r");
    ASSERT_TRUE(app.readUntil([&](const std::string& output) {
        return output.ends_with("text for textFieldPassword (hidden): \x1b[K");
    })) << app.output();
    app.type("\x03type textFieldUserName kept\r");
    ASSERT_TRUE(app.frameShows("field textFieldUserName \"kept\"")) << app.output();
    EXPECT_TRUE(contains(app.lastFrame(), "field textFieldPassword \"**********\""))
        << app.lastFrame();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
    EXPECT_EQ(service.count("signin"), 0u);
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
// the terminal its normal screen and modes back.
class TerminalEndingTest : public TerminalTest, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalEndingTest, TheTerminalIsGivenBackFirst) {
    const int signal = GetParam();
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

    ASSERT_EQ(::kill(app.pid(), signal), 0);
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

INSTANTIATE_TEST_SUITE_P(Signals, TerminalEndingTest,
                         ::testing::Values(SIGINT, SIGHUP, SIGTERM, SIGABRT, SIGSEGV),
                         [](const auto& info) { return std::string(::sigabbrev_np(info.param)); });

// Idle at the main page, the program sleeps: nothing wakes its main thread while nothing
// happens (before, it woke about fifty times a second to look for changes).
TEST_F(TerminalTest, TheMainThreadSleepsWhileNothingHappens) {
    TerminalProgram app(programEnvironment(signedIn));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return contains(frame, "tab 0 MainPageViewController") && frame.ends_with("> ");
    })) << app.output();
    const long long before = mainThreadWakeUps(app.pid());
    ASSERT_GE(before, 0) << "no scheduler statistics here";
    std::this_thread::sleep_for(2s);
    EXPECT_LE(mainThreadWakeUps(app.pid()) - before, 2);
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

}  // namespace
