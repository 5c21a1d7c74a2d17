#pragma once

// member-app at a terminal: a pseudo-terminal of the test's own, the program against the
// service double, typed at as a person types. Shared by the terminal cases of test_program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/PipedProgram.h"
#include "tests/support/Processes.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TerminalScreen.h"
#include "tests/support/TestEnvironment.h"

extern char** environ;

namespace terminal {

using namespace std::chrono_literals;

// Sanitizer builds start slowly and a toast takes about four seconds to fade: every wait is
// generous, and each one still has an end.
inline constexpr auto terminalPatience = 60s;

inline bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Reads what a program writes to a terminal's master side, up to `wait`, into `output` and the
// terminal's `screen`; false once the terminal has gone (the program ended).
inline bool readTerminal(int master, std::string& output, support::TerminalScreen& screen,
                         std::chrono::milliseconds wait) {
    const std::size_t before = output.size();
    const bool open = support::readAvailable(master, output, wait);
    screen.feed(std::string_view(output).substr(before));
    return open;
}

// Whether the program began a frame on `screen` after `from` (an offset in its output): each
// frame, drawn whole or only its changed rows, erases the terminal below it for the prompt's
// line.
inline bool frameDrawnAfter(const support::TerminalScreen& screen, std::size_t from) {
    const auto erased = screen.lastErasure();
    return erased && *erased > from;
}

// Whether a child process has ended (it is not reaped yet).
inline bool hasEnded(pid_t pid) {
    return support::processState(pid) == 'Z';
}

// Writes `keys` to a terminal's master side, as a person types them.
inline void typeAt(int master, std::string_view keys) {
    while (!keys.empty()) {
        const ssize_t n = ::write(master, keys.data(), keys.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        keys.remove_prefix(static_cast<std::size_t>(n));
    }
}

// member-app on the slave side of a pseudo-terminal; the test holds the master side, and reads
// what the program draws on the terminal's screen (TerminalScreen) as a person sees it. Given a
// command, that runs instead (a script that ends by executing the program).
class TerminalProgram {
  public:
    // The program starts with `ignored` signals ignored (support::startWithSignals).
    explicit TerminalProgram(const std::vector<std::string>& environment, unsigned short rows = 60,
                             unsigned short columns = 120,
                             std::vector<std::string> command = {MEMBER_APP_PROGRAM},
                             const std::vector<int>& ignored = {})
        : screen_(rows, columns) {
        // Everything the child needs is made before the fork: it only executes.
        std::vector<char*> envp;
        for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (auto& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            support::startWithSignals(ignored);
            ::execve(argv[0], argv.data(), envp.data());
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
        if (::ioctl(master_, TIOCSWINSZ, &size) != 0) return false;
        screen_.resize(rows, columns);
        return true;
    }
    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }

    void type(std::string_view keys) { typeAt(master_, keys); }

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
        const int side = openProgramSide();
        if (side < 0) return std::nullopt;
        termios modes{};
        const bool read = ::tcgetattr(side, &modes) == 0;
        ::close(side);
        return read ? std::optional<termios>(modes) : std::nullopt;
    }

    // A descriptor of the test's own on the program's side of the terminal (the caller closes
    // it): held while the program ends, it keeps what the program left unread in the
    // terminal's input queue, where a shell would read it next.
    int openProgramSide() const {
        return ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }

    // Reads until a frame the program drew shows `part`, with the cursor on its prompt's line
    // (a half-typed line may follow the prompt).
    bool frameShows(std::string_view part) { return frameShowsAfter(0, part); }
    // From the first screen to the sign-in, as a member taps there.
    bool openSignIn() {
        if (!frameShows("screen SplashBtnViewController")) return false;
        type("tap btnSignin\r");
        return frameShows("screen SignInViewController");
    }
    // The same, for a frame drawn after `from` (an offset in the output): one that follows a
    // command or a reply.
    bool frameShowsAfter(std::size_t from, std::string_view part) {
        return readUntil([&](const std::string&) {
            return frameDrawnAfter(from) && contains(lastFrame(), part) &&
                   screen_.cursorLine().starts_with("> ");
        });
    }
    // Whether the program began a frame after `from` (an offset in the output).
    bool frameDrawnAfter(std::size_t from) const {
        return terminal::frameDrawnAfter(screen_, from);
    }
    // What the terminal showed since `from` (an offset in the output), frame after frame.
    std::string seenSince(std::size_t from) const { return screen_.seenSince(from); }

    // Ctrl-L, then the frame it draws whole once it is there with its prompt: what the terminal
    // showed before, when nothing changed meanwhile; "" (and a failure) when none comes.
    std::string drawnWhole() {
        const std::size_t asked = output_.size();
        type("\x0c");
        const bool drawn = readUntil([&](const std::string& output) {
            return contains(output.substr(asked), "\x1b[2J") && frameDrawnAfter(asked) &&
                   screen_.cursorLine().starts_with("> ");
        });
        EXPECT_TRUE(drawn) << "no frame drawn whole after Ctrl-L:\n" << output_.substr(asked);
        return drawn ? lastFrame() : std::string();
    }

    // What the terminal shows now: its lines joined by "\r\n", the prompt's line last.
    std::string lastFrame() const { return screen_.text(); }
    // The line the cursor is on, up to the cursor: the prompt and what is typed before it.
    std::string lineToCursor() const { return screen_.lineToCursor(); }
    // The rows the terminal's text takes, rows pushed off its top since it was last cleared
    // included: a frame that fits takes at most the terminal's rows.
    int frameRows() const { return screen_.rowsUsed(); }
    const support::TerminalScreen& screen() const { return screen_; }

  private:
    // False once the terminal has gone (the program ended).
    bool readSome(std::chrono::milliseconds wait) {
        return readTerminal(master_, output_, screen_, wait);
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string output_;
    support::TerminalScreen screen_;
};

// A named pipe that a script's slow step reads one line from before it goes on: the step has
// begun once the test can open the pipe, and goes on when the test writes its line.
class LaunchGate {
  public:
    explicit LaunchGate(std::filesystem::path path) : path_(std::move(path)) {
        ::mkfifo(path_.c_str(), 0600);
    }
    ~LaunchGate() {
        if (fd_ >= 0) ::close(fd_);
    }
    LaunchGate(const LaunchGate&) = delete;
    LaunchGate& operator=(const LaunchGate&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Waits until the step has begun.
    bool stepBegun() {
        const auto end = std::chrono::steady_clock::now() + terminalPatience;
        while ((fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            if (errno != ENXIO || std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    // Lets the step go on.
    void open() {
        [[maybe_unused]] const auto written = ::write(fd_, "go\n", 3);
        ::close(fd_);
        fd_ = -1;
    }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// A script that waits at the gate, then does `then`; one that `endsWellAtInterrupt` ends with
// status 0 at Ctrl-C.
inline void writeGatedStep(const std::filesystem::path& file, const LaunchGate& gate,
                           const std::string& then, bool endsWellAtInterrupt = false) {
    std::filesystem::create_directories(file.parent_path());
    const std::string read = "read -r _ <'" + gate.path().string() + "'";
    std::ofstream(file) << "#!/bin/bash\n"
                        << (endsWellAtInterrupt
                                ? "trap 'kill $! 2>/dev/null; exit 0' INT\n" + read + " &\nwait $!"
                                : read)
                        << " || exit 1\n"
                        << then << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

// A copy of scripts/run in `scratch`/tree whose set-up finds nothing missing and whose
// configuring step waits at the gate, then fails: the script to run, with `scratch`/bin first in
// PATH (its cmake and dpkg-query).
inline std::filesystem::path gatedRun(const std::filesystem::path& scratch, const LaunchGate& gate,
                                      bool endsWellAtInterrupt = false) {
    namespace fs = std::filesystem;
    const std::filesystem::path tree = scratch / "tree";
    std::filesystem::create_directories(tree / "scripts");
    for (const char* name : {"run", "setup", "launch", "echo-off.sh"})
        fs::copy_file(support::sourceDir() / "scripts" / name, tree / "scripts" / name);
    writeGatedStep(scratch / "bin" / "cmake", gate, "exit 1", endsWellAtInterrupt);
    std::ofstream(scratch / "bin" / "dpkg-query") << "#!/bin/sh\nprintf 'install ok installed'\n";
    fs::permissions(scratch / "bin" / "dpkg-query", fs::perms::owner_all);
    return tree / "scripts" / "run";
}

// The lines of a frame as the terminal shows them (without the carriage returns).
inline std::vector<std::string> frameLines(const std::string& frame) {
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

// The tests' own count of screen columns, for the texts the cases type: CJK ideographs take
// two columns, combining accents none, other characters one. Escape sequences take none.
inline int columnsOf(char32_t c) {
    if (c >= 0x4E00 && c <= 0x9FFF) return 2;
    if (c >= 0x0300 && c <= 0x036F) return 0;
    return 1;
}

inline std::vector<int> columnsOfEach(std::string_view line) {
    std::vector<int> widths;
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
            i += 2;
            while (i < line.size() && !(line[i] >= 0x40 && line[i] <= 0x7e)) ++i;
            ++i;
            continue;
        }
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < line.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
        if (c != '\a') widths.push_back(columnsOf(c));
        i += length;
    }
    return widths;
}

// The rows a line of the frame takes at `columns`: a wide character that no longer fits on
// a row starts the next, as a terminal wraps it.
inline int rowsOf(std::string_view line, int columns) {
    int rows = 1;
    int used = 0;
    for (const int width : columnsOfEach(line)) {
        if (used > 0 && used + width > columns) {
            ++rows;
            used = 0;
        }
        used += width;
    }
    return rows;
}

// The rows the terminal gives a frame: its lines wrapped, the prompt's line with the cursor's
// place after it.
inline int frameRows(const std::string& frame, int columns) {
    auto lines = frameLines(frame);
    lines.back() += ' ';
    int rows = 0;
    for (const auto& line : lines) rows += rowsOf(line, columns);
    return rows;
}

// The countdown's time a frame shows (`label timerTime "1:02:05"`), or "".
inline std::string countdownTime(const std::string& frame) {
    const std::string label = "label timerTime \"";
    const auto at = frame.find(label);
    if (at == std::string::npos) return {};
    const auto from = at + label.size();
    return frame.substr(from, frame.find('"', from) - from);
}

// A member signed in before: the program starts at the main page.
inline constexpr const char* signedIn = R"({"USER_ID": "1001", "LOGIN_TYPE": "0"})";

// The times the main thread of a process has been woken to run so far (from the kernel's
// scheduler statistics), or -1.
inline long long mainThreadWakeUps(pid_t pid) {
    std::ifstream stats("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                        "/schedstat");
    long long onCpu = 0;
    long long waiting = 0;
    long long slices = -1;
    stats >> onCpu >> waiting >> slices;
    return stats ? slices : -1;
}

// Whether the main thread of a process sleeps in its loop's wait for events (not running, nor
// asleep on a lock).
inline bool mainThreadAsleepInItsLoop(pid_t pid) {
    return support::kernelWait(pid).find("poll") != std::string::npos;
}

// The environment of member-app at a test's terminal: ours but the program's own variables,
// the service's address, a data folder of its own, a terminal type, and no certificate file.
// `settings`, when given, are the stored settings the program starts with. `withoutLocale`
// leaves the locale's variables out and names the C locale, as on a system where none is set
// up.
inline std::vector<std::string> terminalEnvironment(const std::string& baseUrl,
                                                    const std::string& settings = {},
                                                    bool withoutLocale = false) {
    std::vector<std::string> environment;
    if (withoutLocale) environment.push_back("LC_ALL=C");
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text = *entry;
        if (text.starts_with("MEMBER_APP_") || text.starts_with("TERM=")) continue;
        if (withoutLocale &&
            (text.starts_with("LANG=") || text.starts_with("LC_") || text.starts_with("LANGUAGE=")))
            continue;
        environment.emplace_back(text);
    }
    environment.push_back("MEMBER_APP_BASE_URL=" + baseUrl);
    const auto data = support::makeTempDir("terminal");
    if (!settings.empty()) std::ofstream(data / "settings.json") << settings;
    environment.push_back("MEMBER_APP_DATA_DIR=" + data.string());
    environment.push_back("TERM=xterm");
    return environment;
}

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::loadDemoScenario(service))
            << "no demo/scenario.json below " << support::sourceDir();
    }

    // The test's environment for the program (terminalEnvironment), against its double.
    std::vector<std::string> programEnvironment(const std::string& settings = {},
                                                bool withoutLocale = false) {
        return terminalEnvironment(service.baseUrl(), settings, withoutLocale);
    }

    support::ServiceDouble service;
};

}  // namespace terminal
