// The envelope against the bare path it wraps: a round trip through libcurl and nlohmann,
// and the parse of a large table reply.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/api/Envelope.h"
#include "app/api/PanelStatusApi.h"
#include "platform/dispatch/MainLoop.h"
#include "tests/support/ServiceTest.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const json kPanelReply = {{"ok", "true"}, {"timer", 0}, {"message", ""}, {"result", {"welcome"}}};

struct Receiver : std::enable_shared_from_this<Receiver> {
    bool handled = false;
    std::string timer;
    void deliverPanelStatusReply(PanelStatusReceived reply) {
        envelope::handOver(envelope::HandOver::async, shared_from_this(),
                           &Receiver::handlePanelStatusReply, std::move(reply));
    }
    void handlePanelStatusReply(const PanelStatusReceived& reply) {
        timer = reply.timer;
        handled = true;
    }
};

void EnvelopeRoundTrip(benchmark::State& state) {
    support::service().on("panel_status", support::Reply::json(kPanelReply));
    auto& loop = platform::MainLoop::shared();
    loop.adoptCurrentThread();
    for (auto _ : state) {
        auto receiver = std::make_shared<Receiver>();
        PanelStatusApi().request(PanelStatusSend(), receiver);
        loop.runUntil([&] { return receiver->handled; }, 10s);
        benchmark::DoNotOptimize(receiver->timer);
    }
    loop.runUntilQuiescent(5s);
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BareCurlRoundTrip(benchmark::State& state) {
    support::service().on("panel_status", support::Reply::json(kPanelReply));
    const std::string url = support::service().endpointUrl();
    const std::string body = R"({"req_type":"panel_status","token":""})";
    for (auto _ : state) {
        CURL* curl = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        std::string reply;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        curl_easy_perform(curl);
        auto parsed = json::parse(reply, nullptr, false);
        benchmark::DoNotOptimize(parsed);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
}

// About 1 MiB: 5,000 rows of a history table.
const std::string& largeTableReply() {
    static const std::string body = [] {
        json rows = json::array();
        for (int i = 0; i < 5000; ++i)
            rows.push_back({{"id", std::to_string(100000 + i)},
                            {"date", "20240131235958"},
                            {"amount", 1234.5 + i},
                            {"count", i},
                            {"description", "Binary profit of the week, left hand"},
                            {"status", "1"}});
        return json{{"ok", "true"}, {"page_count", 500}, {"result_table", rows}, {"result", {"ok"}}}
            .dump();
    }();
    return body;
}

struct HistoryReceived : ReplyRecord {
    std::string page_count;
    RowList result_table;
    void read(const ReplyFields& reply) {
        reply.wholeNumber("page_count", page_count);
        reply.table("result_table", result_table, [](ReplyFields::RowFields& row) {
            row.text("id");
            row.date("date", "Y-m-d H:i:s");
            row.decimalNumber("amount");
            row.wholeNumber("count");
            row.text("description");
            row.text("status");
        });
    }
};

void EnvelopeParseTable(benchmark::State& state) {
    platform::UrlResult exchange;
    exchange.response = platform::HttpResponse{200, "", {}};
    exchange.body = largeTableReply();
    for (auto _ : state) {
        HistoryReceived record;
        envelope::parseReply(exchange, record);
        benchmark::DoNotOptimize(record.result_table.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(exchange.body->size()));
}

void BareJsonParseTable(benchmark::State& state) {
    const std::string& body = largeTableReply();
    for (auto _ : state) {
        auto parsed = json::parse(body, nullptr, false);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}

BENCHMARK(EnvelopeRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BareCurlRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(EnvelopeParseTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BareJsonParseTable)->Unit(benchmark::kMillisecond);

// Prints the usual table, and remembers each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
                perIteration[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
    support::service();  // the base address points at the double before anything reads it
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* bare) {
        auto a = reporter.perIteration.find(ours), b = reporter.perIteration.find(bare);
        if (a == reporter.perIteration.end() || b == reporter.perIteration.end() || b->second == 0)
            return;
        std::printf("ratio %s / %s = %.2f\n", ours, bare, a->second / b->second);
    };
    ratio("EnvelopeRoundTrip", "BareCurlRoundTrip");
    ratio("EnvelopeParseTable", "BareJsonParseTable");
    benchmark::Shutdown();
    return 0;
}
