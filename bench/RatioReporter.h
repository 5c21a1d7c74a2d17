#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the benchmark programs share: the benchmarks run in rounds until the ratios that their
// goals judge have settled, a verdict on each ratio, and the command line.
//
// The rule: every benchmark the command line selects runs once in each round, in the order of
// registration, a ratio's two sides one right after the other, so that both meet the same
// load. Each round gives each judged ratio one figure, ours over its floor. After
// kSettlingRounds rounds, and only while the last kSettlingRounds figures of a ratio do not
// lie within kSettledSpread of their median, further rounds run the judged ratios' benchmarks
// alone, kMostRounds rounds at most. A verdict is on the median of all the rounds' figures (a
// busy moment spoils a round or two, never the median), and prints the spread of the last
// rounds beside it.
namespace bench {

constexpr int kSettlingRounds = 5;
constexpr int kMostRounds = 15;
constexpr double kSettledSpread = 0.10;  // (highest - lowest) / median

// A ratio judged against its goal: `ours` over its floor (the lowest of `floors` in each
// round), by the seconds per iteration, or by a counter of both.
struct Ratio {
    std::string what;  // names the verdict
    std::string ours;
    std::vector<std::string> floors;
    std::string counter;  // "" for the time per iteration, "cpu_time" for the CPU time
    double goal = 1;
    double scale = 1e3;  // the figures as printed: milliseconds unless said otherwise
    std::string unit = "ms";
};

// Prints the usual table, and keeps each benchmark's seconds per iteration, its CPU time per
// iteration (as "cpu_time") and its counters, round by round, and the runs that failed.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    // Initialises the library with `args` (from commandLine) and runs the benchmarks it selects
    // in rounds until `ratios` settle; false, running nothing, when the command line holds an
    // argument it does not know.
    bool run(std::vector<char*>& args, const std::vector<Ratio>& ratios) {
        // A listing of the benchmarks is made once.
        const bool listing = std::any_of(args.begin(), args.end() - 1, [](const char* arg) {
            return std::string_view(arg).starts_with("--benchmark_list_tests");
        });
        int count = static_cast<int>(args.size()) - 1;
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
        std::string judgedOnly;  // a filter, once the rounds of every benchmark are over
        for (int round = 1; round <= kMostRounds; ++round) {
            if (!listing) std::printf("--- round %d\n", round);
            std::fflush(stdout);
            rounds_.emplace_back();
            const std::size_t ran = judgedOnly.empty()
                                        ? benchmark::RunSpecifiedBenchmarks(this)
                                        : benchmark::RunSpecifiedBenchmarks(this, judgedOnly);
            // With no ratio to settle (counts, not timings), one round says it all.
            if (ran == 0 || !failed.empty() || listing || ratios.empty()) break;
            if (round < kSettlingRounds) continue;
            if (std::all_of(ratios.begin(), ratios.end(),
                            [&](const Ratio& ratio) { return settled(ratio); }))
                break;
            judgedOnly = filterFor(ratios);
        }
        return true;
    }

    // Prints the verdict on `ratio`. False when its goal was missed, or when only one of its
    // sides was measured; true when neither was (left out by the command line).
    bool judge(const Ratio& ratio) const {
        const char* what = ratio.what.c_str();
        const auto figures = figuresOf(ratio);
        const auto ours = median(ratio.ours, ratio.counter);
        std::optional<double> floor;
        std::string floorName;
        for (const auto& name : ratio.floors)
            if (auto value = median(name, ratio.counter); value && (!floor || *value < *floor)) {
                floor = value;
                floorName = name;
            }
        if (figures.empty()) {
            if (!ours && !floor) {
                std::printf("%-16s not measured\n", what);
                return true;
            }
            std::printf("%-16s MISSED: %s and its floor were not measured in one round\n", what,
                        ratio.ours.c_str());
            return false;
        }
        const double middle = medianOf(figures);
        const bool met = middle <= ratio.goal;
        const auto last = lastRounds(figures);
        const auto [lowest, highest] = std::minmax_element(last.begin(), last.end());
        std::printf(
            "%-16s %s %.1f %s / %s %.1f %s: %.2fx (goal <= %.2fx): %s; median of %zu rounds, "
            "the last %zu from %.2fx to %.2fx%s\n",
            what, ratio.ours.c_str(), *ours * ratio.scale, ratio.unit.c_str(), floorName.c_str(),
            *floor * ratio.scale, ratio.unit.c_str(), middle, ratio.goal, met ? "met" : "MISSED",
            figures.size(), last.size(), *lowest, *highest, settled(ratio) ? "" : ", not settled");
        return met;
    }

    // The median over every round of a benchmark's seconds per iteration, or of a counter (a
    // counter averaged per iteration stays so).
    std::optional<double> median(const std::string& name, const std::string& counter = "") const {
        std::vector<double> values;
        for (const auto& round : rounds_)
            if (auto found = round.find(key(name, counter)); found != round.end())
                values.insert(values.end(), found->second.begin(), found->second.end());
        if (values.empty()) return std::nullopt;
        return medianOf(values);
    }

    std::vector<std::string> failed;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            if (run.error_occurred) {
                failed.push_back(name + ": " + run.error_message);
            } else if (run.iterations > 0) {
                const double iterations = static_cast<double>(run.iterations);
                auto& round = rounds_.back();
                round[name].push_back(run.real_accumulated_time / iterations);
                round[key(name, "cpu_time")].push_back(run.cpu_accumulated_time / iterations);
                for (const auto& [counter, value] : run.counters)
                    round[key(name, counter)].push_back(value.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The machine's description once, not once a round.
    bool ReportContext(const Context& context) override {
        if (rounds_.size() <= 1) return ConsoleReporter::ReportContext(context);
        name_field_width_ = std::max(name_field_width_, context.name_field_width);
        return true;
    }

  private:
    using Round = std::map<std::string, std::vector<double>>;  // by "benchmark[/counter]"

    static std::string key(const std::string& name, const std::string& counter) {
        return counter.empty() ? name : name + "/" + counter;
    }

    static double medianOf(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    // One benchmark's figure in one round: the median of its repetitions there (one unless
    // the command line asks for more).
    static std::optional<double> figureIn(const Round& round, const std::string& name,
                                          const std::string& counter) {
        auto found = round.find(key(name, counter));
        if (found == round.end() || found->second.empty()) return std::nullopt;
        return medianOf(found->second);
    }

    // The ratio's figure of each round where both of its sides were measured.
    std::vector<double> figuresOf(const Ratio& ratio) const {
        std::vector<double> figures;
        for (const auto& round : rounds_) {
            const auto ours = figureIn(round, ratio.ours, ratio.counter);
            std::optional<double> floor;
            for (const auto& name : ratio.floors)
                if (auto value = figureIn(round, name, ratio.counter); value)
                    floor = floor ? std::min(*floor, *value) : *value;
            if (ours && floor && *floor > 0) figures.push_back(*ours / *floor);
        }
        return figures;
    }

    // A filter that selects the ratios' benchmarks that ran.
    std::string filterFor(const std::vector<Ratio>& ratios) const {
        std::string names;
        for (const auto& ratio : ratios) {
            std::vector<std::string> sides = ratio.floors;
            sides.push_back(ratio.ours);
            for (const auto& name : sides) {
                if (!rounds_.front().contains(name)) continue;
                if (!names.empty()) names += "|";
                for (char c : name) {
                    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos)
                        names += '\\';
                    names += c;
                }
            }
        }
        return "^(" + names + ")(/|$)";
    }

    static std::vector<double> lastRounds(const std::vector<double>& figures) {
        const std::size_t count = std::min<std::size_t>(figures.size(), kSettlingRounds);
        return {figures.end() - static_cast<std::ptrdiff_t>(count), figures.end()};
    }

    // Enough rounds, the last of them within the spread; a ratio with no figure (left out by
    // the command line, or one side failing) holds nothing up.
    bool settled(const Ratio& ratio) const {
        const auto figures = figuresOf(ratio);
        if (figures.empty()) return true;
        if (figures.size() < static_cast<std::size_t>(kSettlingRounds)) return false;
        const auto last = lastRounds(figures);
        const auto [lowest, highest] = std::minmax_element(last.begin(), last.end());
        return (*highest - *lowest) / medianOf(last) <= kSettledSpread;
    }

    std::vector<Round> rounds_;
};

// The command line as the library reads it, ended by a null pointer. A benchmark's
// repetitions, when it asks for some, are taken in each round, the round's figure their median.
inline std::vector<char*> commandLine(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    return args;
}

// The console's usual table at a terminal, a plain one otherwise.
inline benchmark::ConsoleReporter::OutputOptions consoleOptions() {
    return isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                 : benchmark::ConsoleReporter::OO_Tabular;
}

}  // namespace bench
