// The CPU time member-app takes for a block of lines pasted at its terminal: 1,000 and 4,000
// lines of `type textFieldUserName ...` at the sign-in screen, read on a pseudo-terminal of its
// own. The block starts with `wait 2`, during which the program reads what follows, so that
// the lines wait all at once, as a paste's lines do behind a command that takes its time. Each
// line then runs after the one before it has been answered, the lines that wait drawn above
// the prompt meanwhile (the first few, then a count of the rest). Goal: a line costs the same
// however many wait with it: the CPU time per line of the 4,000 at most 1.3 times that of the
// 1,000. Prints the figures and exits non-zero when the goal is missed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/RatioReporter.h"
#include "tests/program/TerminalFixture.h"
#include "tests/support/ServiceDouble.h"

namespace {

using namespace terminal;

constexpr double kPerLineGoal = 1.3;
constexpr int kFewer = 1000;
constexpr int kMore = 4000;

std::string benchName(int lines) {
    return "Paste/" + std::to_string(lines);
}

// The CPU time of a process so far (every thread), in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(") ");  // after the command, which may hold anything
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // From the state (the third field) on: user time and system time are the 14th and 15th.
    for (int i = 3; i < 14; ++i) fields >> field;
    double user = 0;
    double system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// One paste of `lines` lines an iteration, at the sign-in screen of a program started once.
void Paste(benchmark::State& state, int lines) {
    support::ServiceDouble service;
    std::ifstream scenario(std::filesystem::path(MEMBER_APP_SOURCE_DIR) / "demo" / "scenario.json");
    service.loadScenario(nlohmann::json::parse(scenario));
    TerminalProgram app(terminalEnvironment(service.baseUrl()));
    if (!app.started() || !app.frameShows("screen SplashBtnViewController")) {
        state.SkipWithError("the program did not start");
        return;
    }
    app.type("tap btnSignin\r");
    if (!app.frameShows("screen SignInViewController")) {
        state.SkipWithError("no sign-in screen");
        return;
    }
    double cpu = 0;
    int paste = 0;
    for (auto _ : state) {
        ++paste;
        const std::string name = "p" + std::to_string(paste) + "-";
        std::string block = "wait 2\r";
        for (int i = 1; i <= lines; ++i)
            block += "type textFieldUserName " + name + std::to_string(i) + "\r";
        const std::string last = "field textFieldUserName \"" + name + std::to_string(lines) + "\"";
        const std::size_t from = app.output().size();
        const double before = cpuSeconds(app.pid());
        // Typed on a thread of its own: the terminal takes a few kilobytes at a time, and the
        // frames drawn meanwhile are read here.
        std::thread paster([&app, &block] { app.type(block); });
        const bool ran = app.frameShowsAfter(from, last);
        paster.join();
        if (!ran) {
            state.SkipWithError("the last line did not run");
            return;
        }
        cpu += cpuSeconds(app.pid()) - before;
    }
    state.counters["cpu_per_line"] =
        cpu / static_cast<double>(lines) / static_cast<double>(state.iterations());
    app.type("\x04");
    app.waitForExit();
}

const std::vector<bench::Ratio> kRatios = {
    {"cpu per line",
     benchName(kMore),
     {benchName(kFewer)},
     "cpu_per_line",
     kPerLineGoal,
     1e6,
     "us"},
};

}  // namespace

int main(int argc, char** argv) {
    for (int lines : {kFewer, kMore})
        benchmark::RegisterBenchmark(benchName(lines).c_str(),
                                     [lines](benchmark::State& state) { Paste(state, lines); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    auto args = bench::commandLine(argc, argv);
    bench::RatioReporter reporter(bench::consoleOptions());
    if (!reporter.run(args, kRatios)) return 2;

    std::printf("\n");
    bool ok = true;
    for (const auto& ratio : kRatios) ok = reporter.judge(ratio) && ok;
    for (const auto& failure : reporter.failed) std::printf("FAILED %s\n", failure.c_str());
    ok = ok && reporter.failed.empty();
    std::fflush(stdout);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
