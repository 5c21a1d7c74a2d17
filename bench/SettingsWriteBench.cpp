// The time a settings write holds its caller (the main thread): one write, and the four that
// sign-in makes in a row. The store lives in a folder of the real disk, as the program's does.
// Between rounds the store is given time to finish its disk work, out of the timing, as a
// member's actions come seconds apart.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class Folder {
  public:
    Folder() {
        const char* home = std::getenv("HOME");
        fs::path base = home ? fs::path(home) / ".cache" : fs::temp_directory_path();
        fs::create_directories(base);
        std::string pattern = (base / "member-app-settings-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
            support::removeAfterThisProcess(path_);  // a run cut short too
        }
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Times each round of writes (given the round's number) on a store whose disk work from the
// round before is finished, out of the timing; reports the slowest round beside the mean the
// library reports.
template <typename Round>
void timeRounds(benchmark::State& state, Round round) {
    Folder folder;
    platform::UserDefaults defaults(folder.path() / "settings.json");
    defaults.setString("tok", "TOKEN");
    defaults.flush();
    long n = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        round(defaults, ++n);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - started;
        worst = std::max(worst, took.count());
        state.PauseTiming();
        defaults.flush();
        state.ResumeTiming();
    }
    state.counters["worst_us"] = worst;
}

void BM_OneWrite(benchmark::State& state) {
    timeRounds(state, [](platform::UserDefaults& defaults, long n) {
        benchmark::DoNotOptimize(defaults.setString("tok-" + std::to_string(n), "TOKEN"));
    });
}
BENCHMARK(BM_OneWrite)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// USER_ID, LOGIN_TYPE, LOGIN_PIN and USER_TYPE, each changed, one after the other.
void BM_SignInWrites(benchmark::State& state) {
    timeRounds(state, [](platform::UserDefaults& defaults, long n) {
        benchmark::DoNotOptimize(defaults.setString(std::to_string(n), "USER_ID"));
        benchmark::DoNotOptimize(defaults.setString(n % 2 ? "0" : "1", "LOGIN_TYPE"));
        benchmark::DoNotOptimize(defaults.setString(n % 2 ? "" : "012345", "LOGIN_PIN"));
        benchmark::DoNotOptimize(defaults.setString(n % 2 ? "2" : "1", "USER_TYPE"));
    });
}
BENCHMARK(BM_SignInWrites)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
