// scripts/launch and scripts/run at a terminal: echo is off from the script's start until the
// program takes the terminal, so a line typed meanwhile (during the set-up, the build, the
// double's start) is not shown, and it still reaches the program; echo is back however the
// script or the program ends. Each script runs on a pseudo-terminal of the test's own and is
// held at its slow step until the test has typed: scripts/launch runs from a build folder whose
// service double waits, scripts/run (a copy in a scratch tree, so that its build folder is a
// scratch one) with a configuring step that waits.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/program/TerminalFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;
using namespace terminal;
namespace fs = std::filesystem;

constexpr std::string_view typedBeforeTheProgram = "tap btnSignin";
constexpr std::string_view programScreenEntered = "\x1b[?1049h";

// Waits until `file` is there.
bool appears(const fs::path& file) {
    const auto end = std::chrono::steady_clock::now() + terminalPatience;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

enum class LaunchScript { launch, run };
enum class LaunchEnding { quit, terminate, programFails, doubleFails, interrupted, configureFails };

struct LaunchCase {
    const char* name;
    LaunchScript script;
    LaunchEnding ending;
};

class TerminalLaunchTest : public TerminalTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(TerminalLaunchTest, EchoIsOffUntilTheProgramTakesTheTerminalAndBackAtTheEnd) {
    const LaunchCase& launch = GetParam();
    const fs::path scratch = support::makeTempDir("launch");
    LaunchGate gate(scratch / "gate");
    auto environment = programEnvironment();
    std::erase_if(environment, [](const std::string& entry) {
        return entry.starts_with("SERVICE_DOUBLE_LOG=") || entry.starts_with("PATH=");
    });
    environment.push_back("SERVICE_DOUBLE_LOG=" + (scratch / "service-double.log").string());
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // Where the script waits at an interrupt, the step it waits on ends on its own with status
    // 0 (as a sleep does that was ending anyway): the script ends all the same.
    const bool interrupted = launch.ending == LaunchEnding::interrupted;
    std::vector<std::string> command;
    if (launch.script == LaunchScript::launch) {
        // The program of this build; its double waits at the gate.
        const fs::path build = scratch / "build";
        fs::create_directories(build / "app");
        fs::create_symlink(MEMBER_APP_PROGRAM, build / "app" / "member-app");
        writeGatedStep(build / "tools" / "service-double" / "service-double", gate,
                       "exec '" + std::string(MEMBER_APP_BUILD_DIR) +
                           "/tools/service-double/service-double' \"$@\"");
        if (interrupted) {
            // The script's wait for the double sleeps here until the interrupt.
            fs::create_directories(scratch / "bin");
            std::ofstream(scratch / "bin" / "sleep")
                << "#!/bin/bash\ntrap 'kill $! 2>/dev/null; exit 0' INT\n/bin/sleep 60 &\n: >'"
                << (scratch / "asleep").string() << "'\nwait\n";
            fs::permissions(scratch / "bin" / "sleep", fs::perms::owner_all);
            path = (scratch / "bin").string() + ":" + path;
        }
        command = {(support::sourceDir() / "scripts" / "launch").string(), build.string()};
        if (launch.ending == LaunchEnding::doubleFails) command.push_back("--no-such-option");
        if (launch.ending == LaunchEnding::programFails)
            environment.push_back("MEMBER_APP_CA_FILE=" + (scratch / "missing.pem").string());
    } else {
        command = {gatedRun(scratch, gate, interrupted).string()};
        path = (scratch / "bin").string() + ":" + path;
    }
    environment.push_back("PATH=" + path);

    TerminalProgram app(environment, 60, 120, command);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(gate.stepBegun()) << app.output();
    const auto waiting = app.programSideModes();
    ASSERT_TRUE(waiting) << std::strerror(errno);
    EXPECT_EQ(waiting->c_lflag & ECHO, 0u) << "echo is on while the script gets ready";
    app.type(std::string(typedBeforeTheProgram) + "\r");

    switch (launch.ending) {
        case LaunchEnding::quit:
        case LaunchEnding::terminate:
            gate.open();
            // The line typed ahead ran: the sign-in screen came from the splash.
            ASSERT_TRUE(app.frameShows("screen SignInViewController")) << app.output();
            if (launch.ending == LaunchEnding::quit) {
                app.type("quit\r");
                EXPECT_EQ(app.waitForExit(), 0) << app.output();
            } else {
                ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
                EXPECT_EQ(app.waitForExit(), -1) << app.output();
                EXPECT_EQ(app.endingSignal(), SIGTERM) << app.output();
            }
            break;
        case LaunchEnding::programFails:
        case LaunchEnding::doubleFails:
        case LaunchEnding::configureFails:
            gate.open();
            EXPECT_EQ(app.waitForExit(), launch.ending == LaunchEnding::programFails ? 2 : 1)
                << app.output();
            EXPECT_FALSE(contains(app.output(), programScreenEntered)) << app.output();
            break;
        case LaunchEnding::interrupted: {
            if (launch.script == LaunchScript::launch)
                ASSERT_TRUE(appears(scratch / "asleep")) << app.output();
            app.type("\x03");
            // Ended by the interrupt, or by the status a shell gives a command it interrupted.
            const int status = app.waitForExit();
            EXPECT_TRUE(app.endingSignal() == SIGINT || status == 128 + SIGINT) << status << "\n"
                                                                                << app.output();
            break;
        }
    }

    // Nothing typed was shown on the normal screen (the program's own screen shows its lines).
    const std::string normal = app.output().substr(0, app.output().find(programScreenEntered));
    EXPECT_FALSE(contains(normal, typedBeforeTheProgram)) << app.output();
    // The modes from before the script, whole: those it waited with, with echo.
    const auto after = app.programSideModes();
    ASSERT_TRUE(after) << std::strerror(errno);
    EXPECT_EQ(after->c_lflag, waiting->c_lflag | ECHO) << app.output();
    EXPECT_EQ(after->c_iflag, waiting->c_iflag);
    EXPECT_EQ(after->c_oflag, waiting->c_oflag);
    EXPECT_EQ(after->c_cflag, waiting->c_cflag);
    EXPECT_EQ(std::memcmp(after->c_cc, waiting->c_cc, sizeof after->c_cc), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalLaunchTest,
    ::testing::Values(
        LaunchCase{"LaunchQuit", LaunchScript::launch, LaunchEnding::quit},
        LaunchCase{"LaunchTerminated", LaunchScript::launch, LaunchEnding::terminate},
        LaunchCase{"LaunchProgramFailsToStart", LaunchScript::launch, LaunchEnding::programFails},
        LaunchCase{"LaunchDoubleFailsToStart", LaunchScript::launch, LaunchEnding::doubleFails},
        LaunchCase{"LaunchInterrupted", LaunchScript::launch, LaunchEnding::interrupted},
        LaunchCase{"RunConfigureFails", LaunchScript::run, LaunchEnding::configureFails},
        LaunchCase{"RunInterrupted", LaunchScript::run, LaunchEnding::interrupted}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
