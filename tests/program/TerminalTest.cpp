// member-app at a terminal: a pseudo-terminal of the test's own, the program against the
// service double, typed at as a person types.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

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
    explicit TerminalProgram(const std::vector<std::string>& environment) {
        // Everything the child needs is made before the fork: it only executes.
        std::vector<char*> envp;
        for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        const std::string program = MEMBER_APP_PROGRAM;
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        winsize size{};
        size.ws_row = 60;
        size.ws_col = 120;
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
                while (readSome(10ms)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

    // The frame drawn last: what follows the last clear-screen.
    std::string lastFrame() const {
        const auto at = output_.rfind(terminalClear);
        return at == std::string::npos ? output_ : output_.substr(at + terminalClear.size());
    }

  private:
    // False once the terminal has gone (the program ended).
    bool readSome(std::chrono::milliseconds wait) {
        pollfd fd{master_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(wait.count()));
        if (ready < 0) return errno == EINTR;
        if (ready == 0) return true;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) return true;
        if (n <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool exited_ = false;
    std::string output_;
};

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ifstream scenario(support::sourceDir() / "demo" / "scenario.json");
        ASSERT_TRUE(scenario) << "no demo/scenario.json below " << support::sourceDir();
        service.loadScenario(nlohmann::json::parse(scenario));
    }

    // The test's environment for the program: the double's address, a data folder of its own,
    // a terminal type, and no certificate file.
    std::vector<std::string> programEnvironment() {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text = *entry;
            if (text.starts_with("MEMBER_APP_") || text.starts_with("TERM=")) continue;
            environment.emplace_back(text);
        }
        environment.push_back("MEMBER_APP_BASE_URL=" + service.baseUrl());
        environment.push_back("MEMBER_APP_DATA_DIR=" + support::makeTempDir("terminal").string());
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

}  // namespace
