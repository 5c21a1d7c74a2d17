// Member actions through real web servers (Debian's nginx or Apache in front of the double)
// that close idle connections after a short keep-alive limit and a few requests, and over
// HTTP/2 refuse streams: every action reaches the service exactly once and gets its answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "app/api/WithdrawalRequesApi.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/foundation/IdleConnections.h"
#include "platform/foundation/UrlSession.h"
#include "tests/support/ApacheProxy.h"
#include "tests/support/Delayer.h"
#include "tests/support/Exchange.h"
#include "tests/support/NginxProxy.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

using namespace std::chrono_literals;
using platform::UrlRequest;
using platform::UrlResult;
using platform::UrlSession;
using support::HeldReply;
using support::NginxOptions;
using support::NginxProxy;
using support::Reply;
using support::ServiceDouble;

namespace {

constexpr auto kLimit = 30s;  // only a guard against a hang, never a measure
constexpr int kRounds = 3;

const nlohmann::json kCarriedOut = {{"ok", "true"}, {"result", {"carried out"}}};

const nlohmann::json kRead = {{"ok", "true"}, {"result", {"read"}}};

// A member's action (a withdrawal), or a read that changes nothing at the service (the
// dashboard), as the envelope posts them.
std::optional<UrlResult> perform(UrlSession& session, const std::string& url, bool read = false) {
    UrlRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = read ? R"({"req_type":"dashboard","token":"t","id":"7"})"
                        : R"({"req_type":"withdrawal_request","token":"t","amount":"10"})";
    request.idempotent = read;
    return support::performExchange(session, std::move(request), kLimit);
}

// The POSTs a server in front of the double logged, once it has logged as many as expected or
// a limit ran out: it logs a request once its answer is out, which the client may see first.
template <class Server>
std::size_t loggedPosts(const Server& server, std::size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (server.logged("POST").size() < expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    return server.logged("POST").size();
}

// The session gives an idle connection up a margin before the service's limit: the round trip
// it measured, or `leastMargin` when that is shorter. Whether a connection idle for a short
// pause was surely kept: the two actions around the pause took `span` in all, which bounds both
// the idle time and the round trip the session saw. `limit` is the shortest the session can
// hold: a limit it learned from a close may fall short of the service's by the time the action
// before took. On a loaded machine a long round trip makes the session give the connection up
// early, which is sound, so no reuse is asked for then.
bool surelyKept(std::chrono::steady_clock::duration span,
                std::chrono::steady_clock::duration limit) {
    return span + std::max<std::chrono::steady_clock::duration>(
                      span, platform::IdleConnections::leastMargin) <
           limit;
}

struct ProxyCase {
    std::string name;
    bool secure;
    bool announced;  // nginx announces its limit in each answer
    std::chrono::seconds keepAlive;
    int requestsPerConnection = 3;
};

class KeepAliveTest : public ::testing::TestWithParam<ProxyCase> {
  protected:
    void SetUp() override {
        platform::MainLoop::shared().reset();
        platform::MainLoop::shared().adoptCurrentThread();
        service.on("withdrawal_request", Reply::json(kCarriedOut));
        NginxOptions options;
        options.upstreamPort = service.port();
        if (GetParam().secure) {
            certificate = support::TestCertificate::make(support::makeTempDir("keepalive"));
            options.certificate = certificate;
        }
        options.keepaliveTimeout = GetParam().keepAlive;
        options.announceTimeout = GetParam().announced;
        options.keepaliveRequests = GetParam().requestsPerConnection;
        proxy = std::make_unique<NginxProxy>(options);
        UrlSession::Config config;
        if (GetParam().secure) config.extraCaFile = certificate.certFile.string();
        session = std::make_unique<UrlSession>(config);
    }
    void TearDown() override {
        session.reset();
        platform::MainLoop::shared().reset();
    }

    // One action through the proxy; the longest one so far is kept.
    std::optional<UrlResult> act() {
        const auto started = std::chrono::steady_clock::now();
        auto result = perform(*session, proxy->endpointUrl());
        longestAction = std::max(longestAction, std::chrono::steady_clock::now() - started);
        return result;
    }

    // One action: answered, and received by the service once more than before.
    void expectCarriedOutOnce(std::optional<UrlResult> result, std::size_t before) {
        ASSERT_TRUE(result) << "the completion never ran";
        ASSERT_TRUE(result->response) << result->error;
        EXPECT_EQ(result->response->statusCode, 200);
        EXPECT_EQ(nlohmann::json::parse(result->body.value_or("null"), nullptr, false),
                  kCarriedOut);
        EXPECT_EQ(service.count("withdrawal_request"), before + 1);
    }

    struct Pause {
        std::chrono::milliseconds idle;
        long newConnections;  // of the action after it
    };

    // An action, a pause with its connection idle, then another action: each carried out
    // once, the second on a new connection or the kept one.
    void expectReuseAfter(std::initializer_list<Pause> pauses) {
        for (const Pause& pause : pauses) {
            SCOPED_TRACE(pause.idle.count());
            const auto started = std::chrono::steady_clock::now();
            auto before = service.count("withdrawal_request");
            expectCarriedOutOnce(act(), before);
            std::this_thread::sleep_for(pause.idle);
            before = service.count("withdrawal_request");
            auto result = act();
            expectCarriedOutOnce(result, before);
            const auto span = std::chrono::steady_clock::now() - started;
            if (result && result->response &&
                (pause.newConnections > 0 ||
                 surelyKept(span, GetParam().keepAlive - longestAction)))
                EXPECT_EQ(result->newConnections, pause.newConnections);
        }
    }

    ServiceDouble service;
    support::TestCertificate certificate;
    std::chrono::steady_clock::duration longestAction{};
    std::unique_ptr<NginxProxy> proxy;
    std::unique_ptr<UrlSession> session;
};

// Actions one after the other (nginx closes the connection after its third answer), then each
// after nginx has closed the idle connection the last one came on.
TEST_P(KeepAliveTest, ActionsAfterTheServiceClosedTheConnectionReachItOnce) {
    for (int i = 0; i < 5; ++i) {
        const auto before = service.count("withdrawal_request");
        expectCarriedOutOnce(act(), before);
    }
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(proxy->waitForIdleCloses());
        const auto before = service.count("withdrawal_request");
        auto result = act();
        expectCarriedOutOnce(result, before);
        if (result && result->response) EXPECT_EQ(result->newConnections, 1);
    }
}

// Where the limit is announced (2 s), a connection idle for less than it less a round trip is
// reused; one idle for longer is not, though nginx has not closed it yet, so that no request
// can cross nginx's close on its way.
class AnnouncedKeepAliveTest : public KeepAliveTest {};

TEST_P(AnnouncedKeepAliveTest, AConnectionIsNotReusedPastTheAnnouncedLimit) {
    expectReuseAfter({{300ms, 0}, {1850ms, 1}, {300ms, 0}});
}

// Where nginx announces nothing (it closes idle connections after 2 s), the session learns
// the limit from the first closes it sees, and from then on keeps to it as to an announced
// one.
class LearnedKeepAliveTest : public KeepAliveTest {
  protected:
    // Actions side by side, each on a connection of its own (the double holds their answers
    // until all have come), left idle together; then nginx closes them together at its limit.
    void expectLimitLearnedFromTheCloseOf(int connections) {
        HeldReply held(Reply::json(kCarriedOut));
        service.on("withdrawal_request", held.reply());
        std::vector<std::future<std::optional<UrlResult>>> actions;
        for (int i = 0; i < connections; ++i)
            actions.push_back(std::async(
                std::launch::async, [this] { return perform(*session, proxy->endpointUrl()); }));
        ASSERT_TRUE(service.waitFor("withdrawal_request", connections, kLimit));
        held.release();
        for (auto& action : actions) {
            auto result = action.get();
            ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
            EXPECT_EQ(result->newConnections, 1);
        }
        service.on("withdrawal_request", Reply::json(kCarriedOut));
        ASSERT_TRUE(proxy->waitForIdleCloses());
        // Nothing happens for as long again: the limit is taken when nginx closes the
        // connections, not when the next action finds them closed.
        ASSERT_TRUE(proxy->waitForIdleCloses());
        // The limit is measured when the session sees the close: on a busy machine a little
        // after nginx's 2 s. A pause of 1950 ms still lies past it less the margin (250 ms at
        // least) for a close seen up to 200 ms late, and before nginx's own close.
        expectReuseAfter({{300ms, 0}, {1950ms, 1}, {300ms, 0}});
    }
};

TEST_P(LearnedKeepAliveTest, AfterTheFirstIdleCloseAConnectionIsNotReusedPastTheLearnedLimit) {
    expectLimitLearnedFromTheCloseOf(1);
}

TEST_P(LearnedKeepAliveTest, ConnectionsParkedAndClosedTogetherShowTheLimitToo) {
    expectLimitLearnedFromTheCloseOf(2);
}

INSTANTIATE_TEST_SUITE_P(Proxies, KeepAliveTest,
                         ::testing::Values(ProxyCase{"Https", true, false, 1s},
                                           ProxyCase{"Http", false, false, 1s},
                                           ProxyCase{"HttpsAnnounced", true, true, 2s},
                                           ProxyCase{"HttpAnnounced", false, true, 2s}),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Proxies, AnnouncedKeepAliveTest,
                         ::testing::Values(ProxyCase{"Https", true, true, 2s, 1000},
                                           ProxyCase{"Http", false, true, 2s, 1000}),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Proxies, LearnedKeepAliveTest,
                         ::testing::Values(ProxyCase{"Https", true, false, 2s, 1000},
                                           ProxyCase{"Http", false, false, 2s, 1000}),
                         [](const auto& info) { return info.param.name; });

// nginx restarted (`nginx -s stop` and a start) or reloaded while the session keeps a
// connection idle: nginx closes every idle connection at once, early, which is no keep-alive
// limit (it announces none here, and had kept a connection idle for longer before): reuse
// comes back with the next actions.
struct RecoveryCase {
    std::string name;
    bool secure;
    bool restart;  // else a reload
};

class KeepAliveRecoveryTest : public ::testing::TestWithParam<RecoveryCase> {
  protected:
    void SetUp() override {
        platform::MainLoop::shared().reset();
        platform::MainLoop::shared().adoptCurrentThread();
    }
    void TearDown() override {
        session.reset();
        platform::MainLoop::shared().reset();
    }

    // The double behind a reloadable nginx that keeps idle connections `keepalive` without
    // announcing it, over TLS for the secure cases, and a session that trusts it.
    void start(std::chrono::seconds keepalive) {
        service.on("withdrawal_request", Reply::json(kCarriedOut));
        NginxOptions options;
        options.upstreamPort = service.port();
        if (GetParam().secure) {
            certificate = support::TestCertificate::make(support::makeTempDir("recovery"));
            options.certificate = certificate;
        }
        options.keepaliveTimeout = keepalive;
        options.reloadable = true;
        proxy = std::make_unique<NginxProxy>(options);
        UrlSession::Config config;
        if (GetParam().secure) config.extraCaFile = certificate.certFile.string();
        session = std::make_unique<UrlSession>(config);
    }

    ServiceDouble service;
    support::TestCertificate certificate;
    std::unique_ptr<NginxProxy> proxy;
    std::unique_ptr<UrlSession> session;
};

TEST_P(KeepAliveRecoveryTest, ReuseComesBackAfterTheServerClosedEveryIdleConnection) {
    start(30s);

    std::size_t total = 0;
    std::chrono::steady_clock::duration lastAction{};
    int reuseChecked = 0;
    // An action after a pause: on the kept connection when the actions around the pause were
    // quick enough for the session to keep it (it takes no limit shorter than `kept` from the
    // closes below, however it judges them).
    auto actAfter = [&](std::chrono::milliseconds pause, long newConnections) {
        SCOPED_TRACE(pause.count());
        constexpr auto kept = 3000ms;
        std::this_thread::sleep_for(pause);
        const auto started = std::chrono::steady_clock::now();
        auto result = perform(*session, proxy->endpointUrl());
        const auto took = std::chrono::steady_clock::now() - started;
        const auto span = lastAction + pause + took;
        lastAction = took;
        ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
        EXPECT_EQ(service.count("withdrawal_request"), ++total);
        if (newConnections > 0 || surelyKept(span, kept)) {
            EXPECT_EQ(result->newConnections, newConnections);
            if (newConnections == 0) ++reuseChecked;
        }
    };
    actAfter(0ms, 1);
    actAfter(3000ms, 0);  // nginx keeps an idle connection 3 s at least
    ASSERT_TRUE(GetParam().restart ? proxy->restart()
                                   : proxy->reload() && proxy->waitForOldWorkers());
    actAfter(0ms, 1);
    actAfter(300ms, 0);
    actAfter(300ms, 0);
    // The actions after the close were quick enough for their reuse to be judged.
    EXPECT_GT(reuseChecked, 0);
}

// Nothing shown yet of how long nginx keeps an idle connection (10 s, not announced), and a
// restart or a reload closes the one idle connection, as after any pause past the limit: that
// close may be the limit, until the connection the next action opens is still open a margin
// past it. Most of the next actions reuse a connection, each carried out once.
TEST_P(KeepAliveRecoveryTest, AnEarlyCloseOfTheOneIdleConnectionIsNoLimitForLong) {
    // Well past the pauses below, which grow with how long the restart took: a slow restart on
    // a busy machine must not make them cross nginx's own close.
    start(10s);

    std::size_t total = 0;
    std::chrono::steady_clock::duration longest{};
    auto act = [&] {
        const auto started = std::chrono::steady_clock::now();
        auto result = perform(*session, proxy->endpointUrl());
        longest = std::max(longest, std::chrono::steady_clock::now() - started);
        EXPECT_EQ(service.count("withdrawal_request"), ++total);
        return result;
    };
    auto first = act();
    ASSERT_TRUE(first && first->response) << (first ? first->error : "hang");
    const auto parked = std::chrono::steady_clock::now();
    ASSERT_TRUE(GetParam().restart ? proxy->restart()
                                   : proxy->reload() && proxy->waitForOldWorkers());
    // nginx closed the connection before this, and the session takes the close by the next
    // action at the latest. A connection is seen kept past that close once it has been idle
    // for as long and its margin more (a round trip, which an action's time bounds, or
    // `leastMargin`), with `leastMargin` to spare for a close taken late.
    const auto closedWithin = std::chrono::steady_clock::now() - parked;
    int reused = 0;
    for (int action = 0; action < 20; ++action) {
        SCOPED_TRACE(action);
        const auto margin = std::max<std::chrono::steady_clock::duration>(
            longest, platform::IdleConnections::leastMargin);
        if (action > 0)
            std::this_thread::sleep_for(std::max<std::chrono::steady_clock::duration>(
                600ms, closedWithin + margin + platform::IdleConnections::leastMargin));
        auto result = act();
        ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
        if (result->newConnections == 0) ++reused;
    }
    EXPECT_GE(reused, 16);
}

INSTANTIATE_TEST_SUITE_P(Servers, KeepAliveRecoveryTest,
                         ::testing::Values(RecoveryCase{"HttpsRestart", true, true},
                                           RecoveryCase{"HttpReload", false, false}),
                         [](const auto& info) { return info.param.name; });

// A reload while the session keeps two connections idle, and a read and an action sent at
// once, through a wide-area round trip (200 ms): nginx's close of those connections is still on
// its way as they go out on them, and it is the answer they meet. The read is sent once more
// on a new connection and answered; the action is never sent again: answered, or no answer,
// it reached the service as often as it was answered.
TEST(KeepAliveRaceTest, AReadMeetingAReloadsCloseIsSentAgainAndAnActionIsNot) {
    platform::MainLoop::shared().reset();
    platform::MainLoop::shared().adoptCurrentThread();
    ServiceDouble service;
    service.on("withdrawal_request", Reply::json(kCarriedOut));
    service.on("dashboard", Reply::json(kRead));
    NginxOptions options;
    options.upstreamPort = service.port();
    options.keepaliveTimeout = 30s;
    options.reloadable = true;
    NginxProxy proxy(options);
    support::Delayer wide(proxy.port(), 100ms, support::makeTempDir("race"));
    const std::string url = "http://127.0.0.1:" + std::to_string(wide.port()) + "/api/index.php";
    auto session = std::make_unique<UrlSession>(UrlSession::Config{});
    auto side = [&](bool read) {
        return std::async(std::launch::async, [&, read] { return perform(*session, url, read); });
    };

    std::size_t actions = 0;
    std::size_t reads = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        {
            // Two connections, then idle.
            auto first = side(false);
            auto second = side(true);
            for (auto* started : {&first, &second}) {
                auto result = started->get();
                ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
            }
            ++actions;
            ++reads;
        }
        ASSERT_TRUE(proxy.reload());
        auto read = side(true);
        auto action = side(false);
        auto readResult = read.get();
        ASSERT_TRUE(readResult && readResult->response)
            << (readResult ? readResult->error : "hang");
        EXPECT_EQ(nlohmann::json::parse(readResult->body.value_or("null"), nullptr, false), kRead);
        ++reads;
        auto actionResult = action.get();
        ASSERT_TRUE(actionResult) << "the completion never ran";
        if (actionResult->response) ++actions;
        EXPECT_EQ(service.count("withdrawal_request"), actions);
        EXPECT_EQ(service.count("dashboard"), reads);
        ASSERT_TRUE(proxy.waitForOldWorkers());
    }
    session.reset();
    platform::MainLoop::shared().reset();
}

// Debian's Apache in front of the double, with a keep-alive limit of 2 s that it announces only
// to a request asking to be kept alive: an idle connection is not reused once a request could
// cross Apache's close, and every action reaches the service once.
TEST(ApacheKeepAliveTest, ActionsAfterPausesAroundTheAnnouncedLimitReachTheServiceOnce) {
    platform::MainLoop::shared().reset();
    platform::MainLoop::shared().adoptCurrentThread();
    ServiceDouble service;
    service.on("withdrawal_request", Reply::json(kCarriedOut));
    support::ApacheProxy apache(service.port(), 2s);
    auto session = std::make_unique<UrlSession>(UrlSession::Config{});
    struct Pause {
        std::chrono::milliseconds idle;
        long newConnections;
    };
    std::size_t total = 0;
    for (const Pause& pause : {Pause{300ms, 0}, Pause{1900ms, 1}, Pause{2300ms, 1}}) {
        SCOPED_TRACE(pause.idle.count());
        const auto started = std::chrono::steady_clock::now();
        for (int action = 0; action < 2; ++action) {
            if (action == 1) std::this_thread::sleep_for(pause.idle);
            auto result = perform(*session, apache.endpointUrl());
            ++total;
            ASSERT_TRUE(result) << "the completion never ran";
            ASSERT_TRUE(result->response) << result->error;
            EXPECT_EQ(result->response->statusCode, 200);
            EXPECT_EQ(service.count("withdrawal_request"), total);
            const auto& headers = result->response->headers;
            const auto announced = headers.find("keep-alive");
            EXPECT_TRUE(announced != headers.end() &&
                        announced->second.starts_with("timeout=2, max="))
                << "no limit announced";
            const auto span = std::chrono::steady_clock::now() - started;
            if (action == 1 && (pause.newConnections > 0 || surelyKept(span, 2s)))
                EXPECT_EQ(result->newConnections, pause.newConnections);
        }
    }
    EXPECT_EQ(loggedPosts(apache, total), total);
    session.reset();
    platform::MainLoop::shared().reset();
}

// nginx offering HTTP/2 beside HTTP/1.1 over TLS, as current servers do, behind a wide-area
// round trip (200 ms). Over HTTP/2 it ends a connection with a GOAWAY after its last request,
// and on a reload, and refuses the streams opened after the last one it took, as those that
// cross its GOAWAY on the way are: every action still reaches the service exactly once.
class Http2KeepAliveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::MainLoop::shared().reset();
        platform::MainLoop::shared().adoptCurrentThread();
        certificate = support::TestCertificate::make(support::makeTempDir("http2"));
        session = std::make_unique<UrlSession>(UrlSession::Config{certificate.certFile.string()});
    }
    void TearDown() override {
        session.reset();
        platform::MainLoop::shared().reset();
    }

    void startProxies(int requestsPerConnection) {
        NginxOptions options;
        options.upstreamPort = service.port();
        options.certificate = certificate;
        options.http2 = true;
        options.reloadable = true;
        options.keepaliveTimeout = 30s;  // no idle close in these cases
        options.keepaliveRequests = requestsPerConnection;
        proxy = std::make_unique<NginxProxy>(options);
        wide = std::make_unique<support::Delayer>(proxy->port(), kOneWay,
                                                  support::makeTempDir("wide"));
        endpoint = "https://127.0.0.1:" + std::to_string(wide->port()) + "/api/index.php";
    }

    // Actions started side by side, each on a thread of its own.
    std::vector<std::future<std::optional<UrlResult>>> startActions(int count) {
        std::vector<std::future<std::optional<UrlResult>>> started;
        for (int i = 0; i < count; ++i)
            started.push_back(
                std::async(std::launch::async, [this] { return perform(*session, endpoint); }));
        return started;
    }

    // Every action answered, and each POST received once by nginx and by the double.
    void expectEachCarriedOutOnce(std::vector<std::future<std::optional<UrlResult>>>& actions,
                                  std::size_t total) {
        for (auto& action : actions) {
            auto result = action.get();
            if (!result) {
                ADD_FAILURE() << "the completion never ran";
                continue;
            }
            EXPECT_TRUE(result->response) << result->error;
            if (result->response) EXPECT_EQ(result->response->statusCode, 200);
        }
        EXPECT_EQ(service.count("withdrawal_request"), total);
        EXPECT_EQ(loggedPosts(*proxy, total), total);
    }

    static constexpr auto kOneWay = 100ms;
    ServiceDouble service;
    support::TestCertificate certificate;
    std::unique_ptr<NginxProxy> proxy;
    std::unique_ptr<support::Delayer> wide;  // the wide-area round trip in front of nginx
    std::string endpoint;
    std::unique_ptr<UrlSession> session;
};

// Two requests a connection: one action, then two together, the second of which reaches nginx
// after the last request it takes on that connection.
TEST_F(Http2KeepAliveTest, ActionsAfterTheServersLastRequestAreCarriedOutOnce) {
    service.on("withdrawal_request", Reply::json(kCarriedOut));
    ASSERT_NO_FATAL_FAILURE(startProxies(2));
    std::size_t total = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        auto first = startActions(1);
        expectEachCarriedOutOnce(first, total += 1);
        auto pair = startActions(2);
        expectEachCarriedOutOnce(pair, total += 2);
    }
}

// A reload while actions are held at the service, and more actions started at once: nginx's
// word of the reload is still on its way to the program as they leave.
TEST_F(Http2KeepAliveTest, ActionsStartedAsTheServerReloadsAreCarriedOutOnce) {
    ASSERT_NO_FATAL_FAILURE(startProxies(1000));
    std::size_t total = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        HeldReply held(Reply::json(kCarriedOut));
        service.on("withdrawal_request", held.reply());
        auto actions = startActions(3);
        ASSERT_TRUE(service.waitFor("withdrawal_request", total + 3, kLimit));
        ASSERT_TRUE(proxy->reload());
        for (auto& action : startActions(3)) actions.push_back(std::move(action));
        held.release();
        expectEachCarriedOutOnce(actions, total += 6);
    }
}

// The envelope's own requests: the application's base address is nginx over HTTPS.
struct EnvelopeService {
    ServiceDouble service;
    support::TestCertificate certificate;
    std::unique_ptr<NginxProxy> proxy;
    std::unique_ptr<UrlSession> session;

    EnvelopeService() {
        certificate = support::TestCertificate::make(support::makeTempDir("envelope"));
        NginxOptions options;
        options.upstreamPort = service.port();
        options.certificate = certificate;
        options.keepaliveRequests = 3;
        proxy = std::make_unique<NginxProxy>(options);
        setenv("MEMBER_APP_BASE_URL", proxy->baseUrl().c_str(), 1);
        session = std::make_unique<UrlSession>(UrlSession::Config{certificate.certFile.string()});
    }
};

EnvelopeService& envelopeService() {
    static EnvelopeService service;
    return service;
}

struct Wallet : std::enable_shared_from_this<Wallet> {
    std::optional<WithdrawalRequesReceived> reply;
    void deliverWithdrawalRequestReply(WithdrawalRequesReceived r) {
        envelope::handOver(envelope::HandOver::async, shared_from_this(),
                           &Wallet::handleWithdrawalRequestReply, std::move(r));
    }
    void handleWithdrawalRequestReply(const WithdrawalRequesReceived& r) { reply = r; }
};

class KeepAliveEnvelopeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        envelopeService().service.reset();
        envelopeService().service.on("withdrawal_request", Reply::json(kCarriedOut));
        platform::MainLoop::shared().reset();
        platform::MainLoop::shared().adoptCurrentThread();
        envelope::setSession(envelopeService().session.get());
    }
    void TearDown() override {
        envelope::setSession(nullptr);
        platform::MainLoop::shared().reset();
    }

    WithdrawalRequesReceived withdraw() {
        auto wallet = std::make_shared<Wallet>();
        WithdrawalRequesApi().request(WithdrawalRequesSend("7", "10", "0"), wallet);
        auto& loop = platform::MainLoop::shared();
        EXPECT_TRUE(loop.runUntil([&] { return wallet->reply.has_value(); }, kLimit));
        loop.runUntilQuiescent(5s);
        return wallet->reply.value_or(WithdrawalRequesReceived{});
    }
};

TEST_F(KeepAliveEnvelopeTest, WithdrawalsAfterTheServiceClosedTheConnectionAreCarriedOutOnce) {
    auto& service = envelopeService();
    for (int round = 0; round < 2 * kRounds; ++round) {
        SCOPED_TRACE(round);
        if (round >= kRounds) ASSERT_TRUE(service.proxy->waitForIdleCloses());
        auto reply = withdraw();
        EXPECT_EQ(reply.ok, "true");
        EXPECT_EQ(reply.result, "carried out\n");
        EXPECT_EQ(service.service.count("withdrawal_request"), static_cast<std::size_t>(round) + 1);
    }
}

}  // namespace
