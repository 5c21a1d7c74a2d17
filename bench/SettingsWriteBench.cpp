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

namespace {

namespace fs = std::filesystem;

class Folder {
  public:
    Folder() {
        const char* home = std::getenv("HOME");
        fs::path base = home ? fs::path(home) / ".cache" : fs::temp_directory_path();
        fs::create_directories(base);
        std::string pattern = (base / "member-app-settings-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void settle(platform::UserDefaults& defaults) {
    defaults.flush();
}

// The slowest round, beside the mean the library reports.
class Worst {
  public:
    void start() { started_ = std::chrono::steady_clock::now(); }
    void stop() {
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - started_;
        worst_ = std::max(worst_, took.count());
    }
    void report(benchmark::State& state) const { state.counters["worst_us"] = worst_; }

  private:
    std::chrono::steady_clock::time_point started_;
    double worst_ = 0;
};

void BM_OneWrite(benchmark::State& state) {
    Folder folder;
    platform::UserDefaults defaults(folder.path() / "settings.json");
    defaults.setString("tok-0", "TOKEN");
    settle(defaults);
    long n = 0;
    Worst worst;
    for (auto _ : state) {
        worst.start();
        benchmark::DoNotOptimize(defaults.setString("tok-" + std::to_string(++n), "TOKEN"));
        worst.stop();
        state.PauseTiming();
        settle(defaults);
        state.ResumeTiming();
    }
    worst.report(state);
}
BENCHMARK(BM_OneWrite)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// USER_ID, LOGIN_TYPE, LOGIN_PIN and USER_TYPE, each changed, one after the other.
void BM_SignInWrites(benchmark::State& state) {
    Folder folder;
    platform::UserDefaults defaults(folder.path() / "settings.json");
    defaults.setString("tok", "TOKEN");
    settle(defaults);
    long n = 0;
    Worst worst;
    for (auto _ : state) {
        worst.start();
        const std::string id = std::to_string(++n);
        benchmark::DoNotOptimize(defaults.setString(id, "USER_ID"));
        benchmark::DoNotOptimize(defaults.setString(n % 2 ? "0" : "1", "LOGIN_TYPE"));
        benchmark::DoNotOptimize(defaults.setString(n % 2 ? "" : "012345", "LOGIN_PIN"));
        benchmark::DoNotOptimize(defaults.setString(n % 2 ? "2" : "1", "USER_TYPE"));
        worst.stop();
        state.PauseTiming();
        settle(defaults);
        state.ResumeTiming();
    }
    worst.report(state);
}
BENCHMARK(BM_SignInWrites)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
