#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the benchmark programs share: a reporter that keeps each benchmark's times, so that a
// program can print its ratios against its goals, and the default command line.
namespace bench {

// Prints the usual table, and keeps each benchmark's seconds per iteration and its counters
// (one entry per repetition), and the runs that failed.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            if (run.error_occurred)
                failed.push_back(name + ": " + run.error_message);
            else if (run.iterations > 0) {
                perIteration[name].push_back(run.real_accumulated_time /
                                             static_cast<double>(run.iterations));
                for (const auto& [counter, value] : run.counters)
                    counters[name + "/" + counter].push_back(value.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::optional<double> median(const std::string& name) const {
        return medianOf(perIteration, name);
    }
    // The median of a counter, as reported (a counter averaged per iteration stays so).
    std::optional<double> medianCounter(const std::string& name, const std::string& counter) const {
        return medianOf(counters, name + "/" + counter);
    }

    std::map<std::string, std::vector<double>> perIteration;
    std::map<std::string, std::vector<double>> counters;  // by "benchmark/counter"
    std::vector<std::string> failed;

  private:
    static std::optional<double> medianOf(const std::map<std::string, std::vector<double>>& all,
                                          const std::string& name) {
        auto found = all.find(name);
        if (found == all.end() || found->second.empty()) return std::nullopt;
        auto values = found->second;
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }
};

// The defaults unless the command line says otherwise: a few repetitions, interleaved, so
// that a change in the machine's load falls on both sides of a ratio.
inline std::vector<char*> withDefaults(int argc, char** argv) {
    static std::string repetitions = "--benchmark_repetitions=3";
    static std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](std::string_view flag) {
        return std::any_of(argv + 1, argv + argc, [&](const char* arg) {
            return std::string_view(arg).starts_with(flag);
        });
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
    args.push_back(nullptr);
    return args;
}

// The console's usual table at a terminal, a plain one otherwise.
inline benchmark::ConsoleReporter::OutputOptions consoleOptions() {
    return isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                 : benchmark::ConsoleReporter::OO_Tabular;
}

// Initialises the library with `args` (from withDefaults) and runs the benchmarks through the
// reporter; false, running nothing, when the command line holds an argument it does not know.
inline bool runBenchmarks(std::vector<char*>& args, benchmark::BenchmarkReporter& reporter) {
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return true;
}

}  // namespace bench
