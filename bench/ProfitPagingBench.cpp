// The profits history paged to its end: 1,000 pages of 10 rows through the real screen, each
// further page asked for by showing the last row, answered by the service double, parsed,
// appended and shown again. A further page must cost about the same at the end as at the
// start, and a reload must cost what the rows in view cost, whatever the rows held.
// Prints both ratios and exits non-zero when a goal is missed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/home/MainProfitsViewController.h"
#include "app/shell/StoredSettings.h"
#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/ScreenDriver.h"
#include "tests/support/ServiceTest.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr int kPages = 1000;
constexpr int kRowsPerPage = 10;
constexpr int kBlock = 100;  // pages compared at the start and at the end
constexpr double kPagingGoal = 1.2;
constexpr double kReloadGoal = 1.2;

json profitBenchPage(int page, int pages) {
    json rows = json::array();
    for (int i = 0; i < kRowsPerPage; ++i) {
        const int n = (page - 1) * kRowsPerPage + i;
        rows.push_back({{"date", "20240301120000"},
                        {"amount", std::to_string(n) + " USDT"},
                        {"detail_title", "Binary profit"},
                        {"detail_text", "Row " + std::to_string(n)}});
    }
    return {{"ok", "true"},         {"result", json::array()}, {"wallet", "1250 USDT"},
            {"total", "3400 USDT"}, {"page_count", pages},     {"result_count", kRowsPerPage},
            {"result_table", rows}};
}

// The profits screen shown in a window, its first page loaded, the rest scripted in order.
struct ProfitBenchScreen {
    std::optional<support::ScreenDriver> driver;
    std::shared_ptr<MainProfitsViewController> screen;

    explicit ProfitBenchScreen(int pages) {
        support::service().reset();
        // Loading and the first appearance each ask for the first page.
        for (int page : {1, 1})
            support::service().then("profit", support::Reply::json(profitBenchPage(page, pages)));
        for (int page = 2; page <= pages; ++page)
            support::service().then("profit", support::Reply::json(profitBenchPage(page, pages)));
        screen = platform::Storyboard::instantiate<MainProfitsViewController>(
            "MainPageStoryboard", "mainProfitsViewController");
        driver.emplace(support::ScreenDriver::show(screen));
        driver->settle();
    }

    int rows() const { return screen->tableView->numberOfRowsInSection(0); }

    // Shows the last row and waits until the next page is in and shown.
    bool nextPage() {
        const int expected = rows() + kRowsPerPage;
        driver->scroll("tableView", rows() - 1);
        return driver->runUntil(
            [&] { return rows() == expected && !screen->tableView->isHidden(); }, 10s);
    }
};

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double pagingRatio = 0;
double reloadRatio = 0;
double reloadSeconds[2] = {0, 0};  // CPU time: few rows held, all rows held

void ProfitPaging(benchmark::State& state) {
    for (auto _ : state) {
        ProfitBenchScreen bench(kPages);
        std::vector<double> seconds;
        for (int page = 2; page <= kPages; ++page) {
            const auto start = std::chrono::steady_clock::now();
            if (!bench.nextPage()) {
                state.SkipWithError(("page " + std::to_string(page) + " did not arrive").c_str());
                return;
            }
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        const double first = medianOf({seconds.begin(), seconds.begin() + kBlock});
        const double last = medianOf({seconds.end() - kBlock, seconds.end()});
        pagingRatio = last / first;
        state.counters["rows"] = bench.rows() - 1;
        state.counters["first100_us"] = first * 1e6;
        state.counters["last100_us"] = last * 1e6;
        state.counters["ratio"] = pagingRatio;
    }
}
BENCHMARK(ProfitPaging)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The table reloaded with its last row in view, holding 10 pages or all 1,000.
void ProfitReload(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    ProfitBenchScreen bench(pages);
    for (int page = 2; page <= pages; ++page)
        if (!bench.nextPage()) {
            state.SkipWithError("the history did not load");
            return;
        }
    bench.driver->scroll("tableView", bench.rows() - 1);
    auto& table = *bench.screen->tableView;
    for (auto _ : state) {
        table.reloadData();
        table.layoutIfNeeded();
        bench.driver->runUntilIdle();  // the last row's trigger, which sends nothing
    }
    state.counters["rows_held"] = bench.rows() - 1;
    state.counters["rows_in_view"] = static_cast<double>(table.indexPathsForVisibleRows().size());
    state.SetLabel(std::to_string(pages) + " pages");
}
// Repeated: the quickest run of each size is compared, the one least disturbed by other work.
BENCHMARK(ProfitReload)->Arg(10)->Arg(kPages)->Repetitions(5)->Unit(benchmark::kMicrosecond);

class ProfitReporter : public benchmark::ConsoleReporter {
  public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred)
                failed.push_back(run.benchmark_name() + ": " + run.error_message);
            if (run.run_name.function_name != "ProfitReload" || run.error_occurred ||
                run.run_type != Run::RT_Iteration)
                continue;
            double& quickest = reloadSeconds[run.run_name.args == "10" ? 0 : 1];
            const double seconds = run.GetAdjustedCPUTime() / 1e6;  // main-thread work only
            if (quickest == 0 || seconds < quickest) quickest = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::vector<std::string> failed;
};

}  // namespace

int main(int argc, char** argv) {
    support::service();  // the base address points at the double before anything reads it
    platform::MainLoop::shared().adoptCurrentThread();
    registerStoryboards();
    StoredSettings::write("42", StoredSettings::userId);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    ProfitReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    bool ok = reporter.failed.empty();
    std::printf("\n");
    if (pagingRatio > 0) {
        std::printf("paging  last 100 pages / first 100 pages = %.2fx (goal %.1fx)\n", pagingRatio,
                    kPagingGoal);
        ok = ok && pagingRatio <= kPagingGoal;
    }
    if (reloadSeconds[0] > 0 && reloadSeconds[1] > 0) {
        reloadRatio = reloadSeconds[1] / reloadSeconds[0];
        std::printf("reload  10,000 rows held / 100 rows held = %.2fx (goal %.1fx)\n", reloadRatio,
                    kReloadGoal);
        ok = ok && reloadRatio <= kReloadGoal;
    }
    for (const auto& failure : reporter.failed) std::printf("FAILED %s\n", failure.c_str());
    std::fflush(stdout);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
