// The bytes member-app writes to its terminal for one tick of the countdown (the service
// announces a pause: `label timerTime "1:02:05"` changes once a second), at 80x24 and 200x50,
// read on a pseudo-terminal of its own. A tick rewrites the rows that changed; every tick used
// to clear the screen and write the whole frame, which is what Ctrl-L still does: that figure
// is measured beside it. Goal: at most the changed rows' bytes plus 32 (the moves to the row
// and to the prompt's line, clearing below the frame, the prompt). Prints the figures and
// exits non-zero when the goal is missed. A count of bytes, not a timing: one tick takes its
// second whatever the machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/RatioReporter.h"
#include "tests/program/TerminalFixture.h"
#include "tests/support/ServiceDouble.h"

namespace {

using namespace terminal;

constexpr std::size_t kOverheadGoal = 32;

std::filesystem::path demoFile(const char* name) {
    return std::filesystem::path(MEMBER_APP_SOURCE_DIR) / "demo" / name;
}

// The lines that differ between two screens' texts, their bytes added up.
std::size_t changedBytes(const std::string& before, const std::string& after) {
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t at = 0; at <= text.size();) {
            const auto end = std::min(text.find("\r\n", at), text.size());
            out.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return out;
    };
    const auto was = lines(before);
    const auto now = lines(after);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (i >= was.size() || was[i] != now[i]) bytes += now[i].size();
    return bytes;
}

// Ticks of the countdown at a terminal `rows` x `columns`, one an iteration.
void CountdownTick(benchmark::State& state, unsigned short rows, unsigned short columns) {
    support::ServiceDouble service;
    for (const char* scenario : {"scenario.json", "countdown.json"}) {
        std::ifstream file(demoFile(scenario));
        service.loadScenario(nlohmann::json::parse(file));
    }
    TerminalProgram app(terminalEnvironment(service.baseUrl()), rows, columns);
    // A tick drawn with its prompt: the countdown has started and the frame is whole.
    auto nextTick = [&app] {
        const std::size_t from = app.output().size();
        const std::string time = countdownTime(app.lastFrame());
        return app.readUntil([&](const std::string&) {
            return app.frameDrawnAfter(from) && countdownTime(app.lastFrame()) != time &&
                   app.lineToCursor() == "> ";
        });
    };
    if (!app.started() || !app.frameShows("label timerTime \"") || !nextTick()) {
        state.SkipWithError("no countdown on the screen");
        return;
    }
    std::size_t written = 0;
    std::size_t changed = 0;
    for (auto _ : state) {
        const std::size_t from = app.output().size();
        const std::string before = app.lastFrame();
        if (!nextTick()) {
            state.SkipWithError("the countdown stopped");
            return;
        }
        written += app.output().size() - from;
        changed += changedBytes(before, app.lastFrame());
    }
    // The whole frame: from the clear-screen Ctrl-L asks for to the end of its prompt (a tick
    // that follows at once starts with a move of the cursor).
    const std::size_t asked = app.output().size();
    app.drawnWhole();
    const std::string after = app.output().substr(asked);
    const auto start = after.find("\x1b[H\x1b[2J");
    const auto end = after.find('\x1b', start + 7);
    const auto iterations = static_cast<double>(state.iterations());
    // Bytes a tick writes (rows rewritten), of the rows it changes, and of the whole frame
    // (what Ctrl-L writes, and every tick wrote before).
    state.counters["bytes_per_tick"] = static_cast<double>(written) / iterations;
    state.counters["changed_row_bytes"] = static_cast<double>(changed) / iterations;
    state.counters["whole_frame_bytes"] =
        static_cast<double>(start == std::string::npos ? 0 : std::min(end, after.size()) - start);
    app.type("\x04");
    app.waitForExit();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::pair<unsigned short, unsigned short>> sizes = {{24, 80}, {50, 200}};
    for (const auto& [rows, columns] : sizes) {
        const std::string name =
            "CountdownTick/" + std::to_string(columns) + "x" + std::to_string(rows);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [rows = rows, columns = columns](benchmark::State& state) {
                                         CountdownTick(state, rows, columns);
                                     })
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }
    auto args = bench::commandLine(argc, argv);
    bench::RatioReporter reporter(bench::consoleOptions());
    if (!reporter.run(args, {})) return 2;

    std::printf("\n");
    bool ok = reporter.failed.empty();
    for (const auto& [rows, columns] : sizes) {
        const std::string name =
            "CountdownTick/" + std::to_string(columns) + "x" + std::to_string(rows);
        const auto tick = reporter.median(name, "bytes_per_tick");
        const auto whole = reporter.median(name, "whole_frame_bytes");
        const auto changed = reporter.median(name, "changed_row_bytes");
        if (!tick || !whole || !changed) {
            std::printf("%-8s not measured\n", name.c_str() + 14);
            ok = false;
            continue;
        }
        const double goal = *changed + kOverheadGoal;
        const bool met = *tick <= goal;
        std::printf(
            "%-8s %.0f bytes a tick (goal <= %.0f: the changed rows' %.0f + %zu): %s; the whole "
            "frame, as every tick wrote it before: %.0f bytes\n",
            name.c_str() + 14, *tick, goal, *changed, kOverheadGoal, met ? "met" : "MISSED",
            *whole);
        ok = ok && met;
    }
    for (const auto& failure : reporter.failed) std::printf("FAILED %s\n", failure.c_str());
    std::fflush(stdout);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
