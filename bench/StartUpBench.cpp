// The signed-in start-up of member-app, from its start to its first full dump of the main
// page: the token, the panel status and the main page's two dashboards, over HTTPS against
// the service double, with the project's round-trip delayer in front of it, which holds every
// chunk back by a one-way latency (none, and 100 ms). The round trips the start-up waits for
// are the difference of the two times over the 200 ms round trip; the delayer connects at
// once, so a TCP handshake costs nothing there (on a real network, add one round trip per
// connection the start-up opens in sequence). Goals: within the round trips of the token (its
// TLS handshake and the request: 2), the panel status (1) and the dashboard (1), plus one; and
// the local time, measured with no delayer at all, and the program's CPU time, within twice the
// floor's: the start_up_floor program, linked with the same libraries, starting, trusting the
// same certificate authorities and making the same requests over two TLS connections, run the
// same way (the process start, the authorities and TLS that the program cannot do without).
// The delayer's own forwarding, even with no delay, is shown
// beside it for information. The double speaks HTTP/1.1; the same start-up also runs through
// Debian's nginx in front of it, offering HTTP/2 over TLS as current servers do (the program
// takes HTTP/1.1 there too). Prints the figures and exits non-zero when a goal is missed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/RatioReporter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/Delayer.h"
#include "tests/support/NginxProxy.h"
#include "tests/support/PipedProgram.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr double kRoundTripsGoal = 2 + 1 + 1 + 1;
// The program's local time and CPU time, times the floor's.
constexpr double kLocalGoal = 2.0;
constexpr double kLocalCpuGoal = 2.0;
constexpr int kOneWayMs = 100;
constexpr int kNoProxy = -1;
constexpr auto kPatience = 30s;

fs::path workFolder;

// The double as the service, with the demo's replies.
struct Service {
    Service(bool tls) {
        if (tls) certificate = support::TestCertificate::make(workFolder / "certificate");
        double_ = tls ? std::make_unique<support::ServiceDouble>(*certificate)
                      : std::make_unique<support::ServiceDouble>();
        std::ifstream scenario(fs::path(MEMBER_APP_SOURCE_DIR) / "demo" / "scenario.json");
        double_->loadScenario(nlohmann::json::parse(scenario));
    }
    std::optional<support::TestCertificate> certificate;
    std::unique_ptr<support::ServiceDouble> double_;
};

// The CPU time of this process's children that ended and were waited for, in seconds.
double childrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct StartUpFigures {
    double seconds;     // from the start to the first whole screen
    double cpuSeconds;  // of the whole run, its ending included
};

// One start-up: member-app signed in, from its start until its first dump shows the main
// page; or the floor program, until it says it is ready. Nothing when it did not get there.
std::optional<StartUpFigures> startUp(bool floor, int port, const std::string& caFile,
                                      std::string& why) {
    static int run = 0;
    const fs::path data = workFolder / ("data-" + std::to_string(run++));
    {
        platform::UserDefaults settings(data / "settings.json");
        settings.setString("15", "USER_ID");
        settings.setString("0", "LOGIN_TYPE");
    }
    const double cpuBefore = childrenCpuSeconds();
    StartUpFigures figures{};
    std::string output;
    {
        const auto started = std::chrono::steady_clock::now();
        support::PipedProgram app(floor ? MEMBER_APP_START_UP_FLOOR : MEMBER_APP_PROGRAM,
                                  {"MEMBER_APP_BASE_URL=https://127.0.0.1:" + std::to_string(port),
                                   "MEMBER_APP_CA_FILE=" + caFile,
                                   "MEMBER_APP_DATA_DIR=" + data.string(), "MEMBER_APP_TRACE"});
        // The first dump comes once the program is quiescent, and is written at once.
        app.readUntil(
            [floor](const std::string& printed) {
                return printed.find(floor ? "\n" : "\ntab ") != std::string::npos;
            },
            kPatience);
        figures.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        app.readUntil([](const std::string& printed) { return printed.ends_with("\n"); }, 1s);
        app.write("quit\n");
        app.waitForExit(kPatience);
        output = app.output();
    }
    // The program has been waited for: its CPU time is counted among the children's.
    figures.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    const bool whole = floor ? output == "ready\n"
                             : output.find("tab 0 MainPageViewController") != std::string::npos &&
                                   output.find("busy spinner") == std::string::npos;
    if (!whole) {
        why = (floor ? "the floor did not get every reply:\n"
                     : "the first dump is not the loaded main page:\n") +
              output;
        return std::nullopt;
    }
    return figures;
}

// Start-ups one after the other against the double (reset before each), on `port`; their
// time and, as "cpu_ms", their CPU time.
void runStartUps(benchmark::State& state, bool floor, Service& service, int port,
                 const std::string& caFile) {
    double cpuSeconds = 0;
    for (auto _ : state) {
        service.double_->reset();
        std::ifstream scenario(fs::path(MEMBER_APP_SOURCE_DIR) / "demo" / "scenario.json");
        service.double_->loadScenario(nlohmann::json::parse(scenario));
        std::string why;
        auto figures = startUp(floor, port, caFile, why);
        if (!figures) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(figures->seconds);
        cpuSeconds += figures->cpuSeconds;
    }
    state.counters["cpu_ms"] =
        benchmark::Counter(cpuSeconds * 1e3, benchmark::Counter::kAvgIterations);
}

std::map<std::string, double> connectionsPerStartUp;

// A start-up through the delayer, and behind it the double or nginx in front of it.
void StartUp(benchmark::State& state, int oneWayMs, bool throughNginx, const std::string& name) {
    Service service(!throughNginx);
    std::optional<support::NginxProxy> front;
    std::string caFile;
    int target = service.double_->port();
    if (throughNginx) {
        auto certificate = support::TestCertificate::make(workFolder / "front");
        caFile = certificate.certFile.string();
        support::NginxOptions options;
        options.upstreamPort = target;
        options.certificate = certificate;
        options.http2 = true;
        options.keepaliveTimeout = 75s;  // nginx's own default
        try {
            front.emplace(options);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
        target = front->port();
    } else {
        caFile = service.certificate->certFile.string();
    }
    std::optional<support::Delayer> delayer;
    int listen = target;
    if (oneWayMs != kNoProxy) {
        try {
            delayer.emplace(target, std::chrono::milliseconds(oneWayMs), workFolder);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
        listen = delayer->port();
    }
    runStartUps(state, false, service, listen, caFile);
    if (state.error_occurred()) return;
    // The program's connections, as the delayer in front of everything saw them.
    if (!delayer) return;
    connectionsPerStartUp[name] =
        static_cast<double>(delayer->stop()) / static_cast<double>(state.iterations());
    state.counters["connections"] = connectionsPerStartUp[name];
}

std::string benchName(const char* protocol, int oneWayMs) {
    return std::string("StartUp") + protocol + "/" +
           (oneWayMs == kNoProxy ? std::string("direct") : std::to_string(oneWayMs) + "ms");
}

// Five start-ups a run, timed by the start-ups alone.
benchmark::internal::Benchmark* startUps(benchmark::internal::Benchmark* benchmark) {
    return benchmark->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void registerStartUps(const char* protocol, bool throughNginx) {
    for (int oneWayMs : {kNoProxy, 0, kOneWayMs}) {
        const std::string name = benchName(protocol, oneWayMs);
        startUps(benchmark::RegisterBenchmark(
            name.c_str(), [oneWayMs, throughNginx, name](benchmark::State& state) {
                StartUp(state, oneWayMs, throughNginx, name);
            }));
    }
}

// The floor program's start-ups, straight to the double.
const std::string kFloor = "StartUpFloor/direct";

void StartUpFloor(benchmark::State& state) {
    Service service(true);
    runStartUps(state, true, service, service.double_->port(),
                service.certificate->certFile.string());
}

// The program's local time and CPU time straight to the double, against the floor's.
const std::vector<bench::Ratio> kLocalRatios = {
    {"time double", benchName("Http1", kNoProxy), {kFloor}, "", kLocalGoal},
    {"cpu double", benchName("Http1", kNoProxy), {kFloor}, "cpu_ms", kLocalCpuGoal, 1, "ms"},
};

// Prints one protocol's figures; false when a goal was missed.
// The local time is judged against the double itself; through nginx it also holds the
// relay's own work (a TLS end and a connection to the double), and is shown for information.
bool judge(const bench::RatioReporter& reporter, const char* protocol, const char* what,
           bool judgeLocalTime) {
    const auto direct = reporter.median(benchName(protocol, kNoProxy));
    const auto quick = reporter.median(benchName(protocol, 0));
    const auto slow = reporter.median(benchName(protocol, kOneWayMs));
    if (!direct || !quick || !slow) {
        std::printf("%-10s not measured\n", what);
        return false;
    }
    // Counted to the nearest whole round trip.
    const double rounds = (*slow - *quick) / (2 * kOneWayMs / 1e3);
    bool ok = rounds <= kRoundTripsGoal + 0.5;
    std::printf("%-10s %.1f round trips of %d ms (goal <= %.0f): %s; %.2f connections opened\n",
                what, rounds, 2 * kOneWayMs, kRoundTripsGoal, ok ? "met" : "MISSED",
                connectionsPerStartUp[benchName(protocol, kOneWayMs)]);
    if (judgeLocalTime) {
        std::printf("%-10s %.1f ms of local time; %.1f ms through the delayer with no delay\n", "",
                    *direct * 1e3, *quick * 1e3);
        for (const auto& ratio : kLocalRatios) ok = reporter.judge(ratio) && ok;
    } else {
        std::printf(
            "%-10s %.1f ms of local time with nginx's relay (no goal); %.1f ms through "
            "the delayer with no delay\n",
            "", *direct * 1e3, *quick * 1e3);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // The member's stored settings live there too: a folder on a disk like a member's.
    workFolder = support::makeTempDir("start-up");
    // Beside the program's own start-up straight to the double, so that both meet one load.
    startUps(benchmark::RegisterBenchmark(kFloor.c_str(), StartUpFloor));
    registerStartUps("Http1", false);
    registerStartUps("Nginx", true);

    auto args = bench::commandLine(argc, argv);
    bench::RatioReporter reporter(bench::consoleOptions());
    if (!reporter.run(args, kLocalRatios)) return 2;

    std::printf("\n");
    bool ok = judge(reporter, "Http1", "double", true);
    ok = judge(reporter, "Nginx", "nginx", false) && ok;
    for (const auto& failure : reporter.failed) std::printf("FAILED %s\n", failure.c_str());
    ok = ok && reporter.failed.empty();
    std::fflush(stdout);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
