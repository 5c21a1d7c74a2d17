// Opening a shop item with ten 4000 x 3000 photographs over HTTPS: the item screen asks for
// the item, reads its main picture and, the pictures list scrolled to its end, the ten
// others. The service double runs in a process of its own, so that the CPU time counted is
// the application's alone. Compared with the same pictures read the way each read used to be
// made: a libcurl handle of its own per picture (a new connection, and the system's
// certificate authorities loaded anew), four at a time on the global queue's threads.
// Goals: opening the item costs at most half of those reads' CPU, the first time (its
// connections opened) and again; opening it again opens no new connection. Prints the
// figures and exits non-zero when a goal is missed.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "app/storyboards/Storyboards.h"
#include "bench/DoubleProcess.h"
#include "bench/Photograph.h"
#include "bench/RatioReporter.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/foundation/ExtraCertificates.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/ScreenDriver.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr int kListPictures = 10;
constexpr double kCpuGoal = 0.5;   // times the reads made the former way
constexpr int kFormerThreads = 4;  // the global queue's threads

std::string picturePath(int n) {
    return "/assets/files/photo" + std::to_string(n) + ".jpg";
}

// ---------------------------------------------------------------------------
// The double, in a process of its own

// The item with its ten pictures and its main one.
void scriptItem(support::ServiceDouble& service) {
    json rows = json::array();
    for (int n = 1; n <= kListPictures; ++n)
        rows.push_back({{"img_id", "photo" + std::to_string(n)}, {"img_ext", "jpg"}});
    service.on("store_item", support::Reply::json({{"ok", "true"},
                                                   {"result", json::array()},
                                                   {"url", "https://apps.example/a.apk"},
                                                   {"title", "Maps"},
                                                   {"text", "Finds the way."},
                                                   {"cost", 100},
                                                   {"size", "12 MB"},
                                                   {"added", "0"},
                                                   {"img_id", "photo0"},
                                                   {"img_ext", "jpg"},
                                                   {"image_list_count", "10"},
                                                   {"image_list", rows}}));
    const auto& jpeg = bench::photograph();
    const std::string body(jpeg.begin(), jpeg.end());
    for (int n = 0; n <= kListPictures; ++n)
        service.onFile(picturePath(n), support::Reply::raw(body));
}

// The connections the double has seen requests on so far ('c'), or the pictures it was asked
// for ('p').
long countOf(const support::ServiceDouble& service, char question) {
    if (question != 'p') return static_cast<long>(service.connections());
    long reads = 0;
    for (int n = 0; n <= kListPictures; ++n)
        reads += static_cast<long>(service.countPath(picturePath(n)));
    return reads;
}

bench::DoubleProcess* theDouble = nullptr;
std::string theCaFile;

long connectionsSeen() {
    return theDouble->question('c');
}
long pictureReads() {
    return theDouble->question('p');
}

// ---------------------------------------------------------------------------
// The item screen

bool showsPicture(const support::ScreenDriver& screen, const std::string& path) {
    if (!screen.isShowing(path)) return false;
    auto image = screen.find<platform::ImageView>(path)->image();
    return image && !image->isAsset();
}

// Opens the item, shows the pictures list one picture after the other to its end, and waits
// until every read has ended.
bool openItem(std::string& why) {
    SaveData::title1 = "a7";
    auto screen = support::ScreenDriver::show(
        platform::Storyboard::instantiate("MainPageStoryboard", "shopDetail"));
    screen.settle();
    for (int row = 0; row < kListPictures; ++row) screen.scroll("collectionView", row);
    const std::string last =
        "collectionView/" + std::to_string(kListPictures - 1) + "/imageViewDetaill";
    if (!screen.runUntil(
            [&] {
                return platform::MainLoop::shared().isQuiescent() &&
                       showsPicture(screen, "imageViewImage") && showsPicture(screen, last);
            },
            60s)) {
        why = "the pictures did not all arrive";
        return false;
    }
    return true;
}

double firstOpenSeconds = 0;
long firstOpenConnections = -1;
long reopenConnections = -1;

void OpenItemWithTenPictures(benchmark::State& state) {
    std::string why;
    // The first open in this process: the session's connections and its one load of the
    // certificate authorities.
    if (firstOpenConnections < 0) {
        const long before = connectionsSeen();
        const double cpu = bench::cpuSeconds();
        if (!openItem(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        firstOpenSeconds = bench::cpuSeconds() - cpu;
        firstOpenConnections = connectionsSeen() - before;
    }
    const long before = connectionsSeen();
    const long readsBefore = pictureReads();
    for (auto _ : state) {
        if (!openItem(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    const long opened = connectionsSeen() - before;
    reopenConnections = std::max(reopenConnections, opened);
    state.counters["new_connections"] = static_cast<double>(opened);
    state.counters["picture_reads"] =
        static_cast<double>(pictureReads() - readsBefore) / static_cast<double>(state.iterations());
}

// ---------------------------------------------------------------------------
// The former way: each picture read on a handle of its own, four reads at a time.

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

bool readTheFormerWay(const std::string& url, const platform::ExtraCertificates& extra) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &platform::ExtraCertificates::addToContext);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<platform::ExtraCertificates*>(&extra));
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return code == CURLE_OK && status == 200 && body.size() == bench::photograph().size();
}

void FormerPictureReads(benchmark::State& state) {
    const platform::ExtraCertificates extra(theCaFile);
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> pool;
        for (int t = 0; t < kFormerThreads; ++t)
            pool.emplace_back([&] {
                for (int n; (n = next++) <= kListPictures;)
                    if (!readTheFormerWay(theDouble->baseUrl() + picturePath(n), extra))
                        failed = true;
            });
        for (auto& thread : pool) thread.join();
        if (failed) {
            state.SkipWithError("a picture read failed");
            return;
        }
    }
}

BENCHMARK(OpenItemWithTenPictures)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FormerPictureReads)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The first open, made once a process, against the former reads' median over the rounds.
bool judgeFirstOpen(double ours, double former) {
    const double ratio = ours / former;
    const bool met = ratio <= kCpuGoal;
    std::printf("%-16s %.1f ms CPU / former reads %.1f ms CPU = %.2fx (goal <= %.2fx): %s\n",
                "first open", ours * 1e3, former * 1e3, ratio, kCpuGoal, met ? "met" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    if (bench::photograph().empty()) {
        std::fprintf(stderr, "could not make the photograph\n");
        return 1;
    }
    // Before any thread of this process exists.
    const std::filesystem::path folder = support::makeTempDir("pictures");
    const auto certificate = support::TestCertificate::make(folder);
    auto child = bench::DoubleProcess::start(scriptItem, &certificate, countOf);
    if (!child) {
        std::fprintf(stderr, "the service double did not start\n");
        return 1;
    }
    theDouble = &*child;
    ::setenv("MEMBER_APP_BASE_URL", child->baseUrl().c_str(), 1);
    theCaFile = certificate.certFile.string();
    ::setenv("MEMBER_APP_CA_FILE", theCaFile.c_str(), 1);
    ::setenv("MEMBER_APP_DATA_DIR", (folder / "data").c_str(), 1);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    platform::MainLoop::shared().adoptCurrentThread();
    registerStoryboards();
    StoredSettings::write("15", StoredSettings::userId);
    StoredSettings::write("tok", StoredSettings::token);

    auto args = bench::commandLine(argc, argv);
    // CPU time per iteration: the process's, every thread.
    const bench::Ratio openAgain{
        "open again", "OpenItemWithTenPictures", {"FormerPictureReads"}, "cpu_time", kCpuGoal};
    bench::RatioReporter reporter(bench::consoleOptions());
    if (!reporter.run(args, {openAgain})) return 2;

    std::printf("\n");
    bool ok = reporter.failed.empty();
    const auto former = reporter.median("FormerPictureReads", "cpu_time");
    if (former && firstOpenConnections >= 0) {
        ok = judgeFirstOpen(firstOpenSeconds, *former) && ok;
        std::printf("%-16s %ld new connections (the session's first)\n", "", firstOpenConnections);
    }
    ok = reporter.judge(openAgain) && ok;
    if (reopenConnections >= 0) {
        const bool met = reopenConnections == 0;
        std::printf("%-16s at most %ld new connections per run of opens (goal 0): %s\n",
                    "connections", reopenConnections, met ? "met" : "MISSED");
        ok = ok && met;
    }
    for (const auto& failure : reporter.failed) std::printf("FAILED %s\n", failure.c_str());
    std::fflush(stdout);
    benchmark::Shutdown();

    child->stop();
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
