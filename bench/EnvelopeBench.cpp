// The envelope against the bare path it wraps: a round trip through libcurl and nlohmann,
// over HTTP and over HTTPS, and the parse of a large table reply. A round trip is judged by
// the CPU time it costs the whole process (every thread of it), against its floor: the same
// bare POST on a kept-alive connection, handed over between threads as the envelope's round
// trip is. The bare POST made on the calling thread, its latency, and a bare POST on a new
// connection each time, are shown beside it for information. The service double runs in a
// process of its own, so that its work is not counted. Prints the ratios against the team's
// goals and exits non-zero when a goal is missed or a benchmark failed.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/api/Envelope.h"
#include "app/api/PanelStatusApi.h"
#include "app/api/RegisterCostApi.h"
#include "bench/DoubleProcess.h"
#include "bench/RatioReporter.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/ExtraCertificates.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Process CPU time per round trip, times the floor (HandedOverBarePost).
constexpr double kRoundTripCpuGoal = 1.3;
constexpr double kTableGoal = 2.0;
constexpr int kTableRows = 5000;
constexpr std::size_t kTableBytes = 1024 * 1024;

const json kPanelReply = {{"ok", "true"}, {"timer", 7}, {"message", ""}, {"result", {"welcome"}}};
const std::string kPanelRequest = R"({"req_type":"panel_status","token":""})";

// The double the round trips go to, in a child process: plain, or in the process that
// measures HTTPS with a certificate that the session and the bare POST trust beside the
// system's authorities.
struct Scheme {
    std::string name = "http";
    std::string endpointUrl;
    std::unique_ptr<platform::ExtraCertificates> extra;
};
Scheme scheme;

// Starts the double in a process of its own, before this one has any thread; it answers every
// panel status alike. Returns its base address, "" when it did not start.
std::string startDouble(const support::TestCertificate* certificate) {
    static std::optional<bench::DoubleProcess> child;
    child = bench::DoubleProcess::start(
        [](support::ServiceDouble& service) {
            service.on("panel_status", support::Reply::json(kPanelReply));
        },
        certificate);
    return child ? child->baseUrl() : std::string();
}

long sleeps(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return usage.ru_nvcsw;
}

// Counts the CPU time of a benchmark's iterations: the whole process's (every thread: the
// session's, the global queue's) and the calling thread's, which sends each request and
// handles its reply (the main thread, for the envelope); and how often the threads went to
// sleep (each one a wake-up to come).
class CpuCount {
  public:
    explicit CpuCount(benchmark::State& state)
        : state_(state),
          process_(bench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID)),
          thread_(bench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID)),
          processSleeps_(sleeps(RUSAGE_SELF)),
          threadSleeps_(sleeps(RUSAGE_THREAD)) {}
    void report() {
        using benchmark::Counter;
        auto perIteration = [](double total) { return Counter(total, Counter::kAvgIterations); };
        state_.counters["cpu_us"] =
            perIteration((bench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process_) * 1e6);
        state_.counters["main_cpu_us"] =
            perIteration((bench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread_) * 1e6);
        state_.counters["sleeps"] =
            perIteration(static_cast<double>(sleeps(RUSAGE_SELF) - processSleeps_));
        state_.counters["main_sleeps"] =
            perIteration(static_cast<double>(sleeps(RUSAGE_THREAD) - threadSleeps_));
    }

  private:
    benchmark::State& state_;
    const double process_;
    const double thread_;
    const long processSleeps_;
    const long threadSleeps_;
};

// ---------------------------------------------------------------------------
// Round trips

struct Receiver : std::enable_shared_from_this<Receiver> {
    bool handled = false;
    PanelStatusReceived reply;
    void deliverPanelStatusReply(PanelStatusReceived received) {
        envelope::handOver(envelope::HandOver::async, shared_from_this(),
                           &Receiver::handlePanelStatusReply, std::move(received));
    }
    void handlePanelStatusReply(const PanelStatusReceived& received) {
        reply = received;
        handled = true;
    }
};

void EnvelopeRoundTrip(benchmark::State& state) {
    auto& loop = platform::MainLoop::shared();
    loop.adoptCurrentThread();
    CpuCount cpu(state);
    for (auto _ : state) {
        auto receiver = std::make_shared<Receiver>();
        PanelStatusApi().request(PanelStatusSend(), receiver);
        if (!loop.runUntil([&] { return receiver->handled; }, 10s)) {
            state.SkipWithError("no reply within 10 s");
            break;
        }
        if (receiver->reply.ok != "true" || receiver->reply.timer != "7") {
            state.SkipWithError(
                ("unusable reply, code \"" + receiver->reply.result_code + "\"").c_str());
            break;
        }
    }
    cpu.report();
    loop.runUntilQuiescent(5s);
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A bare POST with libcurl and a bare parse of its reply. A fresh easy handle per request, as
// a plain POST is made, opens a connection every time; one handle for every iteration keeps
// its connection alive like the session's. Over TLS it trusts the system's authorities as the
// session does: the double ends a connection after 1000 requests, and a new one that loaded
// libcurl's whole bundle would charge the bare POST tens of microseconds a request that the
// session never pays.
enum class Connection { fresh, keptAlive };

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

EasyHandle barePost(const std::string& url, const curl_slist* headers, std::string& reply) {
    EasyHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return curl;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, kPanelRequest.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(kPanelRequest.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
    if (scheme.extra) platform::trustAuthorities(curl.get(), scheme.extra.get());
    return curl;
}

void bareRoundTrips(benchmark::State& state, Connection connection) {
    const std::string& url = scheme.endpointUrl;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"), curl_slist_free_all);
    std::string reply;
    EasyHandle kept(nullptr, curl_easy_cleanup);
    if (connection == Connection::keptAlive) kept = barePost(url, headers.get(), reply);
    if (!headers || (connection == Connection::keptAlive && !kept)) {
        state.SkipWithError("cannot set up libcurl");
        return;
    }
    long connections = 0;
    CpuCount cpu(state);
    for (auto _ : state) {
        reply.clear();
        EasyHandle fresh(nullptr, curl_easy_cleanup);
        if (connection == Connection::fresh) fresh = barePost(url, headers.get(), reply);
        CURL* curl = connection == Connection::fresh ? fresh.get() : kept.get();
        if (!curl) {
            state.SkipWithError("cannot set up libcurl");
            break;
        }
        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (code != CURLE_OK || status != 200) {
            state.SkipWithError(code != CURLE_OK ? curl_easy_strerror(code) : "status not 200");
            break;
        }
        auto parsed = json::parse(reply, nullptr, false);
        if (!parsed.is_object() || parsed.value("ok", "") != "true") {
            state.SkipWithError("unusable reply");
            break;
        }
        benchmark::DoNotOptimize(parsed);
        long opened = 0;
        curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &opened);
        connections += opened;
    }
    cpu.report();
    state.counters["connections"] = static_cast<double>(connections);
}

void BareCurlRoundTrip(benchmark::State& state) {
    bareRoundTrips(state, Connection::fresh);
}

void BareCurlKeptAliveRoundTrip(benchmark::State& state) {
    bareRoundTrips(state, Connection::keptAlive);
}

// The least this design can cost: the same bare POST on its kept-alive connection, made on a
// thread of its own and handed over the way the envelope's round trip is (main thread to the
// transfer's thread, to a completion thread that parses the reply, back to the main thread).
// Nothing of the session is in it, only the three hand-overs that the bare POST does not make.
void HandedOverBarePost(benchmark::State& state) {
    auto& loop = platform::MainLoop::shared();
    loop.adoptCurrentThread();
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"), curl_slist_free_all);
    std::string reply;
    EasyHandle kept = barePost(scheme.endpointUrl, headers.get(), reply);
    if (!headers || !kept) {
        state.SkipWithError("cannot set up libcurl");
        return;
    }
    // Declared so that the transfers' queue ends first: a block still under way there hands
    // over to a completion queue that is still alive.
    platform::SerialQueue completions("bench.completions");
    platform::SerialQueue transfers("bench.transfers");
    CpuCount cpu(state);
    for (auto _ : state) {
        // Shared with the blocks, which may outlive an iteration that gave up waiting.
        auto usable = std::make_shared<std::optional<bool>>();
        transfers.async([&, usable] {
            reply.clear();
            const CURLcode code = curl_easy_perform(kept.get());
            completions.async([&, usable, code] {
                auto parsed = json::parse(reply, nullptr, false);
                const bool ok =
                    code == CURLE_OK && parsed.is_object() && parsed.value("ok", "") == "true";
                platform::Queue::main().async([usable, ok] { *usable = ok; });
            });
        });
        if (!loop.runUntil([&] { return usable->has_value(); }, 10s)) {
            state.SkipWithError("no reply within 10 s");
            break;
        }
        if (!**usable) {
            state.SkipWithError("unusable reply");
            break;
        }
    }
    cpu.report();
}

// Diagnostic: the URL session alone (its I/O thread and the hop to its queue), the
// completion waking this thread. The envelope adds its record, parse and main-queue hop.
void SessionRoundTrip(benchmark::State& state) {
    platform::UrlRequest request;
    request.url = scheme.endpointUrl;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = kPanelRequest;
    std::mutex mutex;
    std::condition_variable arrived;
    CpuCount cpu(state);
    for (auto _ : state) {
        std::optional<platform::UrlResult> result;
        envelope::session().dataTask(request, [&](platform::UrlResult exchange) {
            {
                std::lock_guard lock(mutex);
                result = std::move(exchange);
            }
            arrived.notify_one();
        });
        std::unique_lock lock(mutex);
        if (!arrived.wait_for(lock, 10s, [&] { return result.has_value(); })) {
            state.SkipWithError("no reply within 10 s");
            break;
        }
        if (!result->response || result->response->statusCode != 200) {
            state.SkipWithError("no usable reply");
            break;
        }
    }
    cpu.report();
    platform::MainLoop::shared().runUntilQuiescent(5s);
}

// Diagnostic: what one block sent from the main thread to a serial queue and back costs,
// with no network at all. The envelope's path crosses threads this way where the bare path
// stays on the calling thread.
void QueueHopRoundTrip(benchmark::State& state) {
    auto& loop = platform::MainLoop::shared();
    loop.adoptCurrentThread();
    platform::SerialQueue queue("bench.hop");
    CpuCount cpu(state);
    for (auto _ : state) {
        bool back = false;
        queue.async([&back] { platform::Queue::main().async([&back] { back = true; }); });
        if (!loop.runUntil([&] { return back; }, 10s)) {
            state.SkipWithError("the block did not come back within 10 s");
            break;
        }
    }
    cpu.report();
}

// ---------------------------------------------------------------------------
// Table parse

// A register_cost reply (every row value a string, as the service sends its tables) of
// kTableRows rows, about kTableBytes long.
const std::string& largeTableReply() {
    static const std::string body = [] {
        const std::string title =
            "Starter plan, 300 USDT: two binary legs, weekly profit share, direct referral "
            "bonus, pairing bonus up to the daily cap, support by ticket; renews every year, net";
        json rows = json::array();
        for (int i = 0; i < kTableRows; ++i)
            rows.push_back({{"id", std::to_string(100000 + i)},
                            {"title", title + " #" + std::to_string(i)},
                            {"cost", std::to_string(100 + (i % 50) * 10) + ".00"}});
        return json{{"ok", "true"},
                    {"result_count", std::to_string(kTableRows)},
                    {"result_table", rows},
                    {"result", json::array()}}
            .dump();
    }();
    return body;
}

bool tableSizeIsRight(benchmark::State& state, std::size_t bytes) {
    if (bytes < kTableBytes * 95 / 100 || bytes > kTableBytes * 105 / 100) {
        state.SkipWithError(
            ("table reply is " + std::to_string(bytes) + " bytes, not about 1 MiB").c_str());
        return false;
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
    state.counters["rows"] = kTableRows;
    return true;
}

void EnvelopeParseTable(benchmark::State& state) {
    platform::UrlResult exchange;
    exchange.response = platform::HttpResponse{200, "", {}};
    exchange.body = largeTableReply();
    if (!tableSizeIsRight(state, exchange.body->size())) return;
    for (auto _ : state) {
        RegisterCostReceived record;
        envelope::parseReply(exchange, record);
        if (record.ok != "true" || record.result_table.size() != kTableRows ||
            record.result_table.back().size() != 3) {
            state.SkipWithError("the table did not parse");
            break;
        }
        benchmark::DoNotOptimize(record.result_table.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(exchange.body->size()));
}

void BareJsonParseTable(benchmark::State& state) {
    const std::string& body = largeTableReply();
    if (!tableSizeIsRight(state, body.size())) return;
    for (auto _ : state) {
        auto parsed = json::parse(body, nullptr, false);
        if (parsed.is_discarded()) {
            state.SkipWithError("the table did not parse");
            break;
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}

// Round trips wait on the network and other threads: real time is what counts. Each judged
// pair side by side, so that a round measures both under the same load.
BENCHMARK(EnvelopeRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(HandedOverBarePost)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BareCurlKeptAliveRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BareCurlRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(SessionRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(QueueHopRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(EnvelopeParseTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BareJsonParseTable)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Goals

// Prints one line for information, with no goal.
void showRatio(const char* what, const std::string& ours, const std::string& bare,
               std::optional<double> oursValue, std::optional<double> bareValue, double scale,
               const char* unit) {
    if (!oursValue || !bareValue) return;
    std::printf("%-16s %s %.1f %s / %s %.1f %s = %.2fx (no goal)\n", what, ours.c_str(),
                *oursValue * scale, unit, bare.c_str(), *bareValue * scale, unit,
                *oursValue / *bareValue);
}

// The HTTPS round trips run in a process of their own (the service address is read once per
// process), made before this one has any thread; it ends before the plain ones start.
// Returns its exit status in the parent; in the child, sets the scheme up and returns -1.
int measureHttpsApart(int argc, char** argv, std::vector<char*>& args) {
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    const auto folder = support::makeTempDir("envelope-https");
    auto certificate = support::TestCertificate::make(folder);
    const std::string base = startDouble(&certificate);
    if (base.empty()) std::_Exit(1);
    scheme.name = "https";
    scheme.endpointUrl = base + "/api/index.php";
    scheme.extra = std::make_unique<platform::ExtraCertificates>(certificate.certFile.string());
    ::setenv("MEMBER_APP_BASE_URL", base.c_str(), 1);
    ::setenv("MEMBER_APP_CA_FILE", certificate.certFile.string().c_str(), 1);
    ::setenv("MEMBER_APP_DATA_DIR", (folder / "data").c_str(), 1);
    static std::string onlyRoundTrips =
        "--benchmark_filter=^(EnvelopeRoundTrip|BareCurlRoundTrip|BareCurlKeptAliveRoundTrip|"
        "SessionRoundTrip|HandedOverBarePost)";
    const bool filtered = std::any_of(argv + 1, argv + argc, [](const char* arg) {
        return std::string_view(arg).starts_with("--benchmark_filter");
    });
    if (!filtered) args.insert(args.end() - 1, onlyRoundTrips.data());
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    auto args = bench::commandLine(argc, argv);
    const int https = measureHttpsApart(argc, argv, args);
    if (https < 0) {
        std::printf("--- over HTTPS\n");
    } else {
        std::printf("--- over HTTP\n");
        const auto folder = support::makeTempDir("envelope");
        const std::string base = startDouble(nullptr);
        if (base.empty()) {
            std::fprintf(stderr, "the service double did not start\n");
            return 1;
        }
        scheme.endpointUrl = base + "/api/index.php";
        // Before anything reads the base address.
        ::setenv("MEMBER_APP_BASE_URL", base.c_str(), 1);
        ::setenv("MEMBER_APP_DATA_DIR", (folder / "data").c_str(), 1);
    }
    std::fflush(stdout);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string envelope = "EnvelopeRoundTrip", handedOver = "HandedOverBarePost",
                      kept = "BareCurlKeptAliveRoundTrip", fresh = "BareCurlRoundTrip";
    std::vector<bench::Ratio> ratios = {
        {"cpu " + scheme.name, envelope, {handedOver}, "cpu_us", kRoundTripCpuGoal, 1, "us"}};
    if (https >= 0)
        ratios.push_back(
            {"table parse", "EnvelopeParseTable", {"BareJsonParseTable"}, "", kTableGoal});
    bench::RatioReporter reporter(bench::consoleOptions());
    if (!reporter.run(args, ratios)) return 2;

    std::printf("\n");
    bool ok = true;
    for (const auto& ratio : ratios) ok = reporter.judge(ratio) && ok;
    auto cpu = [&](const std::string& name, const char* counter = "cpu_us") {
        auto value = reporter.median(name, counter);
        return value ? std::optional<double>(*value / 1e6) : std::nullopt;
    };
    showRatio(("bare cpu " + scheme.name).c_str(), envelope, kept, cpu(envelope), cpu(kept), 1e6,
              "us");
    showRatio(("floor cpu " + scheme.name).c_str(), handedOver, kept, cpu(handedOver), cpu(kept),
              1e6, "us");
    showRatio(("main cpu " + scheme.name).c_str(), envelope, kept, cpu(envelope, "main_cpu_us"),
              cpu(kept, "main_cpu_us"), 1e6, "us");
    showRatio(("latency " + scheme.name).c_str(), envelope, kept, reporter.median(envelope),
              reporter.median(kept), 1e6, "us");
    showRatio(("new conn. " + scheme.name).c_str(), envelope, fresh, reporter.median(envelope),
              reporter.median(fresh), 1e6, "us");
    for (const auto& failure : reporter.failed) std::printf("FAILED %s\n", failure.c_str());
    ok = ok && reporter.failed.empty();
    std::fflush(stdout);
    benchmark::Shutdown();
    if (https < 0) std::_Exit(ok ? 0 : 1);
    return ok && https == 0 ? 0 : 1;
}
