// Member actions through Debian's nginx (or Apache) in front of the service double, each after a
// pause around the server's keep-alive limit (1 s): how many fail (no answer, which the
// envelope shows as code "0") and how many requests reached the service. Over HTTPS and HTTP,
// with nginx announcing its limit ("Keep-Alive: timeout=1") and without, nginx offering
// HTTP/2, and Apache over HTTP (which announces its limit to a request that asks to be kept
// alive). Each action is the envelope's
// wire form: one JSON object posted with the one header, on the session's kept connections.
// Several sessions side by side, each with its own connections, keep the run short. A tally,
// not a timing: loopback only, bounded in count and time. The same runs also go through the
// project's round-trip delayer, a 100 ms round trip in front of the server. Then how many
// actions go on a kept connection after a reload or a restart of nginx (limit not announced)
// closes each session's one idle connection. Usage:
//   bench_keep_alive [ACTIONS_PER_CASE (default 200)] [SESSIONS (default 4)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/UrlSession.h"
#include "tests/support/ApacheProxy.h"
#include "tests/support/Delayer.h"
#include "tests/support/Exchange.h"
#include "tests/support/NginxProxy.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

using namespace std::chrono_literals;
using platform::UrlRequest;
using platform::UrlResult;
using platform::UrlSession;

namespace {

constexpr auto kKeepAlive = 1s;
constexpr auto kAnswerLimit = 30s;

constexpr auto kOneWay = 50ms;

enum class Server { nginx, nginxHttp2, apache };

struct Case {
    const char* name;
    bool secure;
    bool announced;
    bool wide = false;  // through the 100 ms round trip
    Server server = Server::nginx;
};

struct Tally {
    int actions = 0;
    int failed = 0;
    std::size_t onTheWire = 0;
};

// "" when the action was carried out, else why not; whether it went on a kept connection.
std::string failureOf(UrlSession& session, const std::string& url, bool* reused = nullptr) {
    UrlRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"req_type":"withdrawal_request","token":"t","id":"7","amount":"10"})";
    const auto completed = support::performExchange(session, std::move(request), kAnswerLimit);
    if (!completed) return "no completion";
    const UrlResult& result = *completed;
    if (!result.response) return "no response: " + result.error;
    if (reused) *reused = result.newConnections == 0;
    if (result.response->statusCode != 200 || !result.body)
        return "status " + std::to_string(result.response->statusCode);
    const auto reply = nlohmann::json::parse(*result.body, nullptr, false);
    return reply.is_object() && reply.value("ok", "") == "true" ? "" : "not carried out";
}

// Pauses spread evenly over half the limit to one and a half times it, in an order that
// differs between sessions.
std::chrono::milliseconds pause(int session, int action) {
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kKeepAlive);
    return limit / 2 + limit * ((action * 37 + session * 11) % 100) / 100;
}

Tally run(const Case& c, int actions, int sessions) {
    support::ServiceDouble service;
    service.on("withdrawal_request",
               support::Reply::json({{"ok", "true"}, {"result", {"carried out"}}}));
    support::TestCertificate certificate;
    support::NginxOptions options;
    options.upstreamPort = service.port();
    if (c.secure) {
        certificate = support::TestCertificate::make(support::makeTempDir("tally"));
        options.certificate = certificate;
    }
    const auto keepAlive = std::chrono::duration_cast<std::chrono::seconds>(kKeepAlive);
    options.keepaliveTimeout = keepAlive;
    options.announceTimeout = c.announced;
    options.http2 = c.server == Server::nginxHttp2;
    std::optional<support::NginxProxy> nginx;
    std::optional<support::ApacheProxy> apache;
    if (c.server == Server::apache) {
        apache.emplace(service.port(), keepAlive);
    } else {
        nginx.emplace(options);
    }
    const int serverPort = nginx ? nginx->port() : apache->port();
    std::string url = nginx ? nginx->endpointUrl() : apache->endpointUrl();
    std::optional<support::Delayer> wide;
    if (c.wide) {
        wide.emplace(serverPort, kOneWay, support::makeTempDir("tally-delayer"));
        url = std::string(c.secure ? "https" : "http") +
              "://127.0.0.1:" + std::to_string(wide->port()) + "/api/index.php";
    }

    std::vector<std::future<int>> failures;
    for (int s = 0; s < sessions; ++s) {
        const int share = actions / sessions + (s < actions % sessions ? 1 : 0);
        failures.push_back(std::async(std::launch::async, [&, s, share] {
            UrlSession::Config config;
            if (c.secure) config.extraCaFile = certificate.certFile.string();
            UrlSession session(config);
            int failed = 0;
            auto act = [&] {
                const std::string failure = failureOf(session, url);
                if (failure.empty()) return;
                ++failed;
                std::fprintf(stderr, "%s: %s\n", c.name, failure.c_str());
            };
            act();  // the first connection
            for (int i = 0; i < share; ++i) {
                std::this_thread::sleep_for(pause(s, i));
                act();
            }
            return failed;
        }));
    }
    Tally tally;
    tally.actions = actions + sessions;
    for (auto& f : failures) tally.failed += f.get();
    tally.onTheWire = service.count("withdrawal_request");
    return tally;
}

// After the event: nginx's limit, not announced, and the pause between actions, well inside
// it and well past the idle time at which the event closed the connection.
constexpr auto kEventKeepAlive = 3s;
constexpr auto kEventPause = 1s;
constexpr int kActionsAfterEvent = 20;

struct EventCase {
    const char* name;
    bool secure;
    bool restart;  // else a reload
    bool wide = false;
};

struct Reuse {
    int actions = 0;
    int reused = 0;
    int failed = 0;
    std::size_t onTheWire = 0;
};

Reuse reuseAfter(const EventCase& c, int sessions) {
    support::ServiceDouble service;
    service.on("withdrawal_request",
               support::Reply::json({{"ok", "true"}, {"result", {"carried out"}}}));
    support::TestCertificate certificate;
    support::NginxOptions options;
    options.upstreamPort = service.port();
    if (c.secure) {
        certificate = support::TestCertificate::make(support::makeTempDir("tally"));
        options.certificate = certificate;
    }
    options.keepaliveTimeout = kEventKeepAlive;
    options.reloadable = true;
    support::NginxProxy nginx(options);
    std::string url = nginx.endpointUrl();
    std::optional<support::Delayer> wide;
    if (c.wide) {
        wide.emplace(nginx.port(), kOneWay, support::makeTempDir("tally-delayer"));
        url = std::string(c.secure ? "https" : "http") +
              "://127.0.0.1:" + std::to_string(wide->port()) + "/api/index.php";
    }

    // Each session makes its one connection and leaves it idle; the event closes them all.
    std::latch parked(sessions);
    std::promise<void> event;
    const std::shared_future<void> happened = event.get_future().share();
    std::vector<std::future<Reuse>> tallies;
    for (int s = 0; s < sessions; ++s) {
        tallies.push_back(std::async(std::launch::async, [&] {
            UrlSession::Config config;
            if (c.secure) config.extraCaFile = certificate.certFile.string();
            UrlSession session(config);
            Reuse reuse;
            auto act = [&] {
                bool reused = false;
                const std::string failure = failureOf(session, url, &reused);
                if (!failure.empty()) {
                    ++reuse.failed;
                    std::fprintf(stderr, "%s: %s\n", c.name, failure.c_str());
                }
                return reused;
            };
            act();
            parked.count_down();
            happened.wait();
            // The member comes back after a pause, as the close has reached the session.
            for (int i = 0; i < kActionsAfterEvent; ++i) {
                std::this_thread::sleep_for(kEventPause);
                ++reuse.actions;
                if (act()) ++reuse.reused;
            }
            return reuse;
        }));
    }
    parked.wait();
    if (!(c.restart ? nginx.restart() : nginx.reload() && nginx.waitForOldWorkers()))
        std::fprintf(stderr, "%s: the server did not %s\n", c.name,
                     c.restart ? "restart" : "reload");
    event.set_value();
    Reuse all;
    for (auto& tally : tallies) {
        const Reuse one = tally.get();
        all.actions += one.actions;
        all.reused += one.reused;
        all.failed += one.failed;
    }
    all.onTheWire = service.count("withdrawal_request") - static_cast<std::size_t>(sessions);
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    const int actions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int sessions = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 16) : 4;
    const std::vector<Case> cases = {
        {"https, limit not announced", true, false},
        {"http,  limit not announced", false, false},
        {"https, limit announced", true, true},
        {"http,  limit announced", false, true},
        {"https, HTTP/2 offered", true, false, false, Server::nginxHttp2},
        {"http,  Apache", false, true, false, Server::apache},
        {"https 100ms, not announced", true, false, true},
        {"http 100ms, not announced", false, false, true},
        {"https 100ms, announced", true, true, true},
        {"http 100ms, announced", false, true, true},
        {"https 100ms, HTTP/2 offered", true, false, true, Server::nginxHttp2},
        {"http 100ms, Apache", false, true, true, Server::apache}};
    std::printf("keep-alive limit 1 s; pauses 0.5-1.5 s; %d sessions side by side\n", sessions);
    std::printf("%-28s %8s %8s %12s %14s\n", "case", "actions", "failed", "on the wire",
                "failed but sent");
    for (const Case& c : cases) {
        const Tally t = run(c, actions, sessions);
        // An action that failed although its request reached the service.
        const long failedButSent =
            static_cast<long>(t.onTheWire) - static_cast<long>(t.actions - t.failed);
        std::printf("%-28s %8d %8d %12zu %14ld\n", c.name, t.actions, t.failed, t.onTheWire,
                    failedButSent);
        std::fflush(stdout);
    }
    const std::vector<EventCase> events = {{"https, reload", true, false},
                                           {"http,  reload", false, false},
                                           {"https, restart", true, true},
                                           {"http,  restart", false, true},
                                           {"https 100ms, reload", true, false, true},
                                           {"http 100ms, restart", false, true, true}};
    std::printf(
        "\nafter a reload or a restart that closes each session's one idle connection: "
        "limit 3 s not announced; the next %d actions 1 s apart\n",
        kActionsAfterEvent);
    std::printf("%-28s %8s %8s %8s %12s\n", "case", "actions", "reused", "failed", "on the wire");
    for (const EventCase& c : events) {
        const Reuse r = reuseAfter(c, sessions);
        std::printf("%-28s %8d %8d %8d %12zu\n", c.name, r.actions, r.reused, r.failed,
                    r.onTheWire);
        std::fflush(stdout);
    }
    return 0;
}
