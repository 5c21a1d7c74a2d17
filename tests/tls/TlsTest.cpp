/*
 * Sends the application's panel status request to a local HTTPS double, varying the session's
 * certificate settings and the double's reply. The tests share one double, which SetUp resets and
 * scripts again before each of them, along with the main loop. askWith() lends a session to the
 * envelope code, runs the loop until the Receiver holds a reply, then withdraws the session. A
 * failed connection also ends in a reply, with result_code "0", so both outcomes are read the same
 * way.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/api/PanelStatusApi.h"
#include "app/shell/Functions.h"
#include "platform/dispatch/MainLoop.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

using namespace std::chrono_literals;
using support::Reply;

namespace {

// The application's base address points at an HTTPS double whose certificate was made here.
struct TlsService {
    support::TestCertificate certificate;
    std::unique_ptr<support::ServiceDouble> server;

    // The order matters: the double is built from the certificate, and its address can be exported
    // only once it exists.
    TlsService() {
        certificate = support::TestCertificate::make(support::makeTempDir("tls"));
        server = std::make_unique<support::ServiceDouble>(certificate);
        setenv("MEMBER_APP_BASE_URL", server->baseUrl().c_str(), 1);
    }
};

TlsService& tls() {
    static TlsService service;
    return service;
}

struct Receiver : std::enable_shared_from_this<Receiver> {
    std::optional<PanelStatusReceived> reply;
    // shared_from_this() needs an owning shared_ptr, hence make_shared in askWith(). The hand-over
    // is async, so the reply is filled in only while the loop runs.
    void deliverPanelStatusReply(PanelStatusReceived r) {
        envelope::handOver(envelope::HandOver::async, shared_from_this(),
                           &Receiver::handlePanelStatusReply, std::move(r));
    }
    void handlePanelStatusReply(const PanelStatusReceived& r) { reply = r; }
};

PanelStatusReceived askWith(platform::UrlSession& session) {
    envelope::setSession(&session);
    auto receiver = std::make_shared<Receiver>();
    PanelStatusApi().request(PanelStatusSend(), receiver);
    auto& loop = platform::MainLoop::shared();
    EXPECT_TRUE(loop.runUntil([&] { return receiver->reply.has_value(); }, 10s));
    loop.runUntilQuiescent(5s);
    // The session belongs to the calling test and ends with it, so the pointer must not stay set.
    envelope::setSession(nullptr);
    // After a timeout the failure is already recorded, and an empty reply lets the caller's checks
    // go on.
    return receiver->reply.value_or(PanelStatusReceived{});
}

class TlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tls().server->reset();
        tls().server->on("panel_status", Reply::json({{"ok", "true"}, {"timer", 5}}));
        platform::MainLoop::shared().reset();
        platform::MainLoop::shared().adoptCurrentThread();
    }
};

TEST_F(TlsTest, TheBaseAddressIsTheHttpsDouble) {
    ASSERT_EQ(Functions::baseUrl().rfind("https://127.0.0.1:", 0), 0u) << Functions::baseUrl();
}

TEST_F(TlsTest, AnUnknownCertificateIsRefusedAsNoAnswer) {
    platform::UrlSession plain(platform::UrlSession::Config{});
    auto reply = askWith(plain);
    EXPECT_EQ(reply.result_code, "0");
    EXPECT_EQ(reply.result, "Can't connect to server! please check your internet connection.");
    // The handshake fails first, so no HTTP request reaches the double.
    EXPECT_EQ(tls().server->requests().size(), 0u);
}

TEST_F(TlsTest, ATrustedCertificateAuthorityIsAccepted) {
    platform::UrlSession::Config config;
    config.extraCaFile = tls().certificate.certFile.string();
    platform::UrlSession trusting(config);
    auto reply = askWith(trusting);
    EXPECT_EQ(reply.ok, "true");
    EXPECT_EQ(reply.timer, "5");
    EXPECT_EQ(tls().server->requests("panel_status").size(), 1u);
}

// What the application sends over TLS (its service password on "login", the token, a
// member's password) never follows a redirect into clear text.
TEST_F(TlsTest, ARedirectToPlainHttpIsNoAnswerAndSendsNothingInClear) {
    support::ServiceDouble plain;
    // A usable answer here makes a followed redirect show up in the reply as well as in this
    // double's requests.
    plain.on("panel_status", Reply::json({{"ok", "true"}, {"timer", 5}}));
    platform::UrlSession::Config config;
    config.extraCaFile = tls().certificate.certFile.string();
    platform::UrlSession trusting(config);
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        tls().server->on("panel_status", Reply::redirect(status, plain.endpointUrl()));
        auto reply = askWith(trusting);
        EXPECT_EQ(reply.result_code, "0");
        EXPECT_EQ(reply.result, "Can't connect to server! please check your internet connection.");
    }
    // One request for each of the five statuses: none is retried.
    EXPECT_EQ(tls().server->requests("panel_status").size(), 5u);
    EXPECT_TRUE(plain.requests().empty());
}

}  // namespace
