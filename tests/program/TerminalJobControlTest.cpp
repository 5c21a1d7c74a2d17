// member-app as a job of an interactive shell (bash with job control, on a pseudo-terminal of
// the test's own), run directly and through scripts/launch: Ctrl-Z gives the shell its
// terminal back, fg brings the frame back, bg stops the program again as soon as it would take
// the terminal, and the program ends by kill %1, by Ctrl-C or by the terminal hanging up while
// it is stopped, with its settings written and, under the launcher, the service double gone
// with it.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/types.h>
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
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/program/TerminalFixture.h"
#include "tests/support/HeldDisk.h"
#include "tests/support/PipedProgram.h"
#include "tests/support/Processes.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;
using namespace terminal;

constexpr std::string_view shellPrompt = "jobs-test$ ";
constexpr std::string_view enterAlternate = "\x1b[?1049h";
constexpr std::string_view leaveAlternate = "\x1b[?1049l";

// The processes whose environment holds `entry` (the test's own data folder marks everything
// one case started), but `except`.
std::vector<pid_t> processesWith(const std::string& entry, pid_t except) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* item = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(item->d_name));
        if (pid <= 0 || pid == except || pid == ::getpid()) continue;
        std::ifstream file(std::string("/proc/") + item->d_name + "/environ");
        const std::string environment{std::istreambuf_iterator<char>(file), {}};
        std::size_t at = 0;
        while (at < environment.size()) {
            const std::size_t end = std::min(environment.find('\0', at), environment.size());
            if (std::string_view(environment).substr(at, end - at) == entry) {
                found.push_back(pid);
                break;
            }
            at = end + 1;
        }
    }
    ::closedir(proc);
    return found;
}

// What the processes are doing, for a case that waited in vain: each one's state (T: stopped,
// S: asleep), where in the kernel it sleeps, and its command.
std::string describe(const std::vector<pid_t>& pids) {
    std::string text;
    for (pid_t pid : pids) {
        std::ifstream commandFile("/proc/" + std::to_string(pid) + "/cmdline");
        std::string command{std::istreambuf_iterator<char>(commandFile), {}};
        std::replace(command.begin(), command.end(), '\0', ' ');
        text += std::to_string(pid) + " " + support::processState(pid) + " " +
                support::kernelWait(pid) + " " + command + "\n";
    }
    return text;
}

// An interactive bash on the slave side of a pseudo-terminal, with job control; the test
// holds the master side and types at the shell as a person does.
class ShellTerminal {
  public:
    explicit ShellTerminal(const std::vector<std::string>& environment) : screen_(40, 120) {
        std::vector<char*> envp;
        for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        const char* argv[] = {"/bin/bash", "--norc", "--noprofile", "-i", "-o", "notify", nullptr};
        winsize size{};
        size.ws_row = 40;
        size.ws_col = 120;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            support::startWithSignals({});
            ::execve(argv[0], const_cast<char**>(argv), envp.data());
            ::_exit(127);
        }
    }

    ~ShellTerminal() {
        hangUp();
        if (pid_ <= 0) return;
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) != 0) return;  // reaped (or not ours)
            std::this_thread::sleep_for(10ms);
        }
        if (::kill(pid_, SIGKILL) == 0) ::waitpid(pid_, nullptr, 0);
    }

    // The terminal hangs up, as when its window closes: the shell and its jobs are told.
    void hangUp() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    bool started() const { return pid_ > 0 && master_ >= 0; }
    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }
    // Where the output stands: what is read from here on is what came after.
    std::size_t mark() const { return output_.size(); }
    std::string since(std::size_t mark) const {
        return output_.substr(std::min(mark, output_.size()));
    }

    void type(std::string_view keys) { typeAt(master_, keys); }

    // Reads until `done` holds for what came after `mark`, or the patience ends.
    bool readUntil(std::size_t mark, const std::function<bool(const std::string&)>& done) {
        const auto end = std::chrono::steady_clock::now() + terminalPatience;
        while (!done(since(mark))) {
            if (std::chrono::steady_clock::now() >= end ||
                !readTerminal(master_, output_, screen_, 100ms))
                return done(since(mark));
        }
        return true;
    }

    // The shell's prompt, after `mark`.
    bool promptAfter(std::size_t mark) {
        return readUntil(mark, [](const std::string& text) { return contains(text, shellPrompt); });
    }

    // A frame of the program drawn after `mark` that shows `part`, the cursor on its prompt's
    // line; with `typed`, the line typed there before the cursor.
    bool frameAfter(std::size_t mark, std::string_view part, std::string_view typed = {}) {
        return readUntil(mark, [&](const std::string&) {
            return frameDrawnAfter(screen_, mark) && contains(screen_.text(), part) &&
                   screen_.lineToCursor() == "> " + std::string(typed);
        });
    }
    const support::TerminalScreen& screen() const { return screen_; }

    // Whether the terminal echoes what is typed, read through a descriptor of the test's own.
    bool echoes() const {
        termios modes{};
        const int side = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        const bool read = side >= 0 && ::tcgetattr(side, &modes) == 0;
        if (side >= 0) ::close(side);
        return read && (modes.c_lflag & ECHO) != 0;
    }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::string output_;
    support::TerminalScreen screen_;
};

enum class Launch { direct, launcher };
enum class Ending { killWhileStopped, interruptAfterFg, hangUpWhileStopped };

// Whatever a case started and left behind (a case that failed half-way) ends with it.
struct CaseProcesses {
    std::string marker;
    ~CaseProcesses() {
        for (pid_t pid : processesWith(marker, -1)) ::kill(pid, SIGKILL);
    }
};

struct JobCase {
    const char* name;
    Launch launch;
    Ending ending;
};

class TerminalJobControlTest : public TerminalTest,
                               public ::testing::WithParamInterface<JobCase> {};

TEST_P(TerminalJobControlTest, SuspendedContinuedAndEndedAsTheShellsJob) {
    const JobCase& job = GetParam();
    support::HeldDisk disk;
    auto environment = programEnvironment();
    std::string dataEntry;
    for (const auto& entry : environment)
        if (entry.starts_with("MEMBER_APP_DATA_DIR=")) dataEntry = entry;
    const std::filesystem::path data = dataEntry.substr(dataEntry.find('=') + 1);
    for (auto& change : disk.environment()) environment.push_back(std::move(change));
    std::erase_if(environment, [](const std::string& entry) {
        return entry.starts_with("PS1=") || entry.starts_with("HISTFILE=") ||
               entry.starts_with("SERVICE_DOUBLE_LOG=");
    });
    environment.push_back("PS1=" + std::string(shellPrompt));
    environment.push_back("HISTFILE=");
    environment.push_back("SERVICE_DOUBLE_LOG=" + (data / "service-double.log").string());
    const std::string command = job.launch == Launch::direct
                                    ? "'" + std::string(MEMBER_APP_PROGRAM) + "'"
                                    : "'" + (support::sourceDir() / "scripts" / "launch").string() +
                                          "' '" + MEMBER_APP_BUILD_DIR + "'";

    CaseProcesses leftovers{dataEntry};
    ShellTerminal shell(environment);
    ASSERT_TRUE(shell.started()) << std::strerror(errno);
    ASSERT_TRUE(shell.promptAfter(0)) << shell.output();
    std::size_t mark = shell.mark();
    shell.type(command + "\r");
    ASSERT_TRUE(shell.frameAfter(mark, "screen SplashBtnViewController")) << shell.output();
    // The sign-in is written while the disk is held: only an ending that waits for the write
    // leaves it on disk.
    disk.hold();
    mark = shell.mark();
    shell.type("tap btnSignin\r");
    ASSERT_TRUE(shell.frameAfter(mark, "screen SignInViewController")) << shell.output();
    mark = shell.mark();
    shell.type("type textFieldUserName ann\rtype textFieldPassword secret\rtap btnSignin\r");
    ASSERT_TRUE(shell.frameAfter(mark, "tab 0 MainPageViewController")) << shell.output();

    // Ctrl-Z with half a command typed: the normal screen comes back before the shell's
    // prompt, and the shell works.
    mark = shell.mark();
    shell.type("tab 1");
    ASSERT_TRUE(shell.readUntil(mark, [](const std::string& text) {
        return text.ends_with("tab 1");
    })) << shell.since(mark);
    mark = shell.mark();
    shell.type("\x1a");
    ASSERT_TRUE(shell.promptAfter(mark)) << shell.since(mark);
    {
        const std::string suspended = shell.since(mark);
        const auto prompt = suspended.find(shellPrompt);
        const auto left = suspended.rfind(leaveAlternate, prompt);
        ASSERT_NE(left, std::string::npos) << "the shell's prompt is on the alternate screen:\n"
                                           << suspended;
        EXPECT_EQ(suspended.find(enterAlternate, left), std::string::npos) << suspended;
    }
    // The shell works, and the job it stopped is the program itself: had the job been a
    // script around the program, the script would stop at once and the shell take the
    // terminal back while the program was still giving it back.
    const std::string program = std::filesystem::canonical(MEMBER_APP_PROGRAM).string();
    mark = shell.mark();
    shell.type("readlink /proc/$(jobs -p %1)/exe\r");
    ASSERT_TRUE(shell.readUntil(mark, [](const std::string& text) {
        const auto typed = text.find("/exe\r\n");
        return typed != std::string::npos && contains(text.substr(typed), shellPrompt);
    })) << shell.since(mark);
    EXPECT_TRUE(contains(shell.since(mark), program + "\r\n")) << shell.since(mark);

    // fg: the frame comes back on the alternate screen with the half-typed command, and keys
    // work.
    mark = shell.mark();
    shell.type("fg\r");
    ASSERT_TRUE(shell.frameAfter(mark, "tab 0 MainPageViewController", "tab 1"))
        << shell.since(mark);
    EXPECT_TRUE(contains(shell.since(mark), enterAlternate)) << shell.since(mark);
    EXPECT_TRUE(shell.screen().alternate()) << shell.since(mark);
    mark = shell.mark();
    shell.type("\r");
    ASSERT_TRUE(shell.frameAfter(mark, "tab 1 ")) << shell.since(mark);

    // bg: the program stops again before it takes the terminal, and draws nothing over the
    // shell's screen.
    mark = shell.mark();
    shell.type("\x1a");
    ASSERT_TRUE(shell.promptAfter(mark)) << shell.since(mark);
    mark = shell.mark();
    shell.type("bg\r");
    ASSERT_TRUE(shell.readUntil(mark, [](const std::string& text) {
        return contains(text, "Stopped");
    })) << shell.since(mark);
    EXPECT_FALSE(contains(shell.since(mark), enterAlternate)) << shell.since(mark);
    EXPECT_FALSE(frameDrawnAfter(shell.screen(), mark)) << shell.since(mark);
    EXPECT_FALSE(shell.screen().alternate()) << shell.since(mark);

    mark = shell.mark();
    if (job.ending == Ending::killWhileStopped) {
        shell.type("kill %1\r");
        disk.release();
        EXPECT_TRUE(shell.readUntil(mark, [](const std::string& text) {
            return contains(text, "Terminated");
        })) << shell.since(mark);
    } else if (job.ending == Ending::hangUpWhileStopped) {
        shell.hangUp();
        disk.release();
    } else {
        shell.type("fg\r");
        ASSERT_TRUE(shell.frameAfter(mark, "tab 1 ")) << shell.since(mark);
        const std::size_t interrupted = shell.mark();
        shell.type("\x03");
        // The program leaves its screen as its ending begins, and that ending waits for the
        // held write: let it go only then.
        ASSERT_TRUE(shell.readUntil(interrupted, [](const std::string& text) {
            return contains(text, leaveAlternate);
        })) << shell.since(interrupted);
        disk.release();
        ASSERT_TRUE(shell.promptAfter(interrupted))
            << shell.since(interrupted) << describe(processesWith(dataEntry, shell.pid()));
        mark = shell.mark();
        shell.type("echo \"ended $?\"\r");
        EXPECT_TRUE(shell.readUntil(mark, [](const std::string& text) {
            return contains(text, "ended 130");
        })) << shell.since(mark);
    }

    // Nothing the case started is left: the program, and under the launcher the double.
    std::vector<pid_t> left;
    const auto end = std::chrono::steady_clock::now() + terminalPatience;
    while (!(left = processesWith(dataEntry, shell.pid())).empty() &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front();
    for (pid_t pid : left) ::kill(pid, SIGKILL);

    EXPECT_FALSE(contains(shell.output(), "Sanitizer")) << shell.output();

    std::ifstream settings(data / "settings.json");
    const auto stored = nlohmann::json::parse(settings, nullptr, false);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored.value("USER_ID", ""), "1001") << stored.dump();
}

// scripts/run as the shell's job, stopped during its build: the shell gives the terminal its
// own modes, echo on, as fg continues the job, and echo is off again until the program takes
// the terminal; so it is after bg, then fg. What the script started to keep it off ends with it.
TEST_F(TerminalTest, RunKeepsEchoOffAcrossAStopAndAContinueDuringTheBuild) {
    const std::filesystem::path scratch = support::makeTempDir("run-job");
    LaunchGate gate(scratch / "gate");
    const std::string run = gatedRun(scratch, gate).string();
    auto environment = programEnvironment();
    std::string dataEntry;
    for (const auto& entry : environment)
        if (entry.starts_with("MEMBER_APP_DATA_DIR=")) dataEntry = entry;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    std::erase_if(environment, [](const std::string& entry) {
        return entry.starts_with("PS1=") || entry.starts_with("HISTFILE=") ||
               entry.starts_with("PATH=");
    });
    environment.push_back("PS1=" + std::string(shellPrompt));
    environment.push_back("HISTFILE=");
    environment.push_back("PATH=" + (scratch / "bin").string() + ":" + path);

    CaseProcesses leftovers{dataEntry};
    ShellTerminal shell(environment);
    ASSERT_TRUE(shell.started()) << std::strerror(errno);
    ASSERT_TRUE(shell.promptAfter(0)) << shell.output();
    shell.type("'" + run + "'\r");
    ASSERT_TRUE(gate.stepBegun()) << shell.output();
    EXPECT_FALSE(shell.echoes());

    // Whether echo is off once the shell has continued the job in its foreground.
    auto echoOffAfterFg = [&shell] {
        const std::size_t mark = shell.mark();
        shell.type("fg\r");
        if (!shell.readUntil(mark, [](const std::string& text) {
                return contains(text, "fg\r\n") && contains(text, "/scripts/run");
            }))
            return false;
        const auto end = std::chrono::steady_clock::now() + terminalPatience;
        while (shell.echoes() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return !shell.echoes();
    };
    std::size_t mark = shell.mark();
    shell.type("\x1a");
    ASSERT_TRUE(shell.promptAfter(mark)) << shell.since(mark);
    EXPECT_TRUE(echoOffAfterFg()) << shell.output()
                                  << describe(processesWith(dataEntry, shell.pid()));

    mark = shell.mark();
    shell.type("\x1a");
    ASSERT_TRUE(shell.promptAfter(mark)) << shell.since(mark);
    mark = shell.mark();
    shell.type("bg\r");
    ASSERT_TRUE(shell.promptAfter(mark)) << shell.since(mark);
    EXPECT_TRUE(echoOffAfterFg()) << shell.output()
                                  << describe(processesWith(dataEntry, shell.pid()));

    mark = shell.mark();
    gate.open();
    ASSERT_TRUE(shell.promptAfter(mark)) << shell.since(mark);
    EXPECT_TRUE(contains(shell.since(mark), "configuring the build failed")) << shell.since(mark);
    std::vector<pid_t> left;
    const auto end = std::chrono::steady_clock::now() + terminalPatience;
    while (!(left = processesWith(dataEntry, shell.pid())).empty() &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(left.empty()) << describe(left);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, TerminalJobControlTest,
    ::testing::Values(
        JobCase{"DirectKilledWhileStopped", Launch::direct, Ending::killWhileStopped},
        JobCase{"LauncherKilledWhileStopped", Launch::launcher, Ending::killWhileStopped},
        JobCase{"LauncherInterruptedAfterFg", Launch::launcher, Ending::interruptAfterFg},
        JobCase{"LauncherHungUpWhileStopped", Launch::launcher, Ending::hangUpWhileStopped}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
