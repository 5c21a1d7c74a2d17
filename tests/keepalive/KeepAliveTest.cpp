// Member actions through a real web server (Debian's nginx in front of the double) that
// closes idle connections after a short keep-alive limit and a few requests: every action
// reaches the service exactly once and gets its answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "app/api/WithdrawalRequesApi.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/foundation/UrlSession.h"
#include "tests/support/Exchange.h"
#include "tests/support/NginxProxy.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

using namespace std::chrono_literals;
using platform::UrlRequest;
using platform::UrlResult;
using platform::UrlSession;
using support::NginxOptions;
using support::NginxProxy;
using support::Reply;
using support::ServiceDouble;

namespace {

constexpr auto kLimit = 30s;  // only a guard against a hang, never a measure
constexpr int kRounds = 3;

const nlohmann::json kCarriedOut = {{"ok", "true"}, {"result", {"carried out"}}};

std::optional<UrlResult> perform(UrlSession& session, const std::string& url) {
    UrlRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"req_type":"withdrawal_request","token":"t","amount":"10"})";
    return support::performExchange(session, std::move(request), kLimit);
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
            auto before = service.count("withdrawal_request");
            expectCarriedOutOnce(perform(*session, proxy->endpointUrl()), before);
            std::this_thread::sleep_for(pause.idle);
            before = service.count("withdrawal_request");
            auto result = perform(*session, proxy->endpointUrl());
            expectCarriedOutOnce(result, before);
            if (result && result->response) EXPECT_EQ(result->newConnections, pause.newConnections);
        }
    }

    ServiceDouble service;
    support::TestCertificate certificate;
    std::unique_ptr<NginxProxy> proxy;
    std::unique_ptr<UrlSession> session;
};

// Actions one after the other (nginx closes the connection after its third answer), then each
// after nginx has closed the idle connection the last one came on.
TEST_P(KeepAliveTest, ActionsAfterTheServiceClosedTheConnectionReachItOnce) {
    for (int i = 0; i < 5; ++i) {
        const auto before = service.count("withdrawal_request");
        expectCarriedOutOnce(perform(*session, proxy->endpointUrl()), before);
    }
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(proxy->waitForIdleCloses());
        const auto before = service.count("withdrawal_request");
        auto result = perform(*session, proxy->endpointUrl());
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
// the limit from the first close it sees, and from then on keeps to it as to an announced
// one.
class LearnedKeepAliveTest : public KeepAliveTest {};

TEST_P(LearnedKeepAliveTest, AfterTheFirstIdleCloseAConnectionIsNotReusedPastTheLearnedLimit) {
    const auto before = service.count("withdrawal_request");
    expectCarriedOutOnce(perform(*session, proxy->endpointUrl()), before);
    ASSERT_TRUE(proxy->waitForIdleCloses());
    // Nothing happens for as long again: the limit is taken when nginx closes the connection,
    // not when the next action finds it closed.
    ASSERT_TRUE(proxy->waitForIdleCloses());
    expectReuseAfter({{300ms, 0}, {1850ms, 1}, {300ms, 0}});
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
