#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/foundation/UrlSession.h"
#include "tests/support/Exchange.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::MainLoop;
using platform::UrlRequest;
using platform::UrlResult;
using platform::UrlSession;
using support::Reply;
using support::ServiceDouble;

namespace {

constexpr auto kLimit = 30s;  // only a guard against a hang, never a measure

UrlRequest postJson(const std::string& url, std::string body) {
    UrlRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(body);
    return request;
}

UrlRequest getRequest(const std::string& url) {
    UrlRequest request;
    request.url = url;
    return request;
}

std::string panelStatus() {
    return R"({"req_type":"panel_status","token":"abc"})";
}

// Runs one exchange and waits for its completion.
std::optional<UrlResult> perform(UrlSession& session, UrlRequest request) {
    return support::performExchange(session, std::move(request), kLimit);
}

// Reads a resource whole and waits for the completion.
std::optional<UrlResult> readWhole(UrlSession& session, const std::string& url) {
    auto promise = std::make_shared<std::promise<UrlResult>>();
    auto future = promise->get_future();
    session.readWhole(url, [promise](UrlResult result) { promise->set_value(std::move(result)); });
    if (future.wait_for(kLimit) != std::future_status::ready) return std::nullopt;
    return future.get();
}

void expectNoResponse(const std::optional<UrlResult>& result) {
    ASSERT_TRUE(result) << "the completion never ran";
    EXPECT_FALSE(result->response);
    EXPECT_FALSE(result->body);
    EXPECT_FALSE(result->error.empty());
}

std::string headerOf(const platform::HttpResponse& response, const std::string& name) {
    auto it = response.headers.find(name);
    return it == response.headers.end() ? std::string("<none>") : it->second;
}

// A socket listening on a free loopback port, and the port.
int listenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 8);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

// A port on which nothing listens.
int unusedPort() {
    int port = 0;
    close(listenOnLoopback(port));
    return port;
}

// A socket that listens and never accepts: a connection to it waits for ever.
class Listener {
  public:
    Listener() { fd_ = listenOnLoopback(port_); }
    ~Listener() { close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Reads the head and the announced body, so closing never resets the reply; false when
// the connection ended first.
bool readRequest(int connection) {
    std::string request;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t length = 0;
    auto at = request.find("Content-Length: ");
    if (at != std::string::npos && at < headEnd) length = std::stoul(request.substr(at + 16));
    while (request.size() < headEnd + 4 + length) {
        ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Sends all of it, unless the connection ends first.
void sendAll(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Answers every connection with the same bytes, written by hand: for replies that the
// service double cannot make (no announced length, not HTTP at all, a reply held
// back until the test lets it go: beforeReply runs once the request has been read, with the
// connection, on which it may wait for the client to give up). With
// afterClose, it waits for the client to close its end after the reply, then calls it: the
// client has read the reply whole (a reply that asks to close the connection). afterReply
// runs once the reply is out, with the connection, which it may go on using before it is
// closed. A connection that brings no whole request gets nothing.
class RawServer {
  public:
    explicit RawServer(std::string reply, std::function<void(int connection)> beforeReply = {},
                       std::function<void()> afterClose = {},
                       std::function<void(int connection)> afterReply = {})
        : reply_(std::move(reply)),
          beforeReply_(std::move(beforeReply)),
          afterClose_(std::move(afterClose)),
          afterReply_(std::move(afterReply)) {
        listener_ = listenOnLoopback(port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        shutdown(listener_, SHUT_RDWR);  // wakes accept()
        thread_.join();
        close(listener_);
    }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    void serve() {
        for (;;) {
            int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            if (!readRequest(connection)) {
                close(connection);
                continue;
            }
            if (beforeReply_) beforeReply_(connection);
            sendAll(connection, reply_);
            if (afterReply_) afterReply_(connection);
            if (afterClose_) {
                char rest[256];
                while (recv(connection, rest, sizeof rest, 0) > 0) {
                }
                afterClose_();
            }
            close(connection);  // the request was read whole, so this ends it cleanly
        }
    }

    std::string reply_;
    std::function<void(int)> beforeReply_;
    std::function<void()> afterClose_;
    std::function<void(int)> afterReply_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

class UrlSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MainLoop::shared().reset();
        MainLoop::shared().adoptCurrentThread();
    }
    void TearDown() override { MainLoop::shared().reset(); }

    bool waitUntilIdle(UrlSession& s) {
        return MainLoop::shared().runUntil(
            [&] { return s.inFlight() == 0 && MainLoop::shared().activity() == 0; }, kLimit);
    }

    ServiceDouble service;
    UrlSession session{UrlSession::Config{}};
};

TEST_F(UrlSessionTest, PostReachesTheServiceExactlyAsSent) {
    service.on("panel_status", Reply::json({{"ok", "true"}}));
    // The large body is where libcurl would otherwise ask for "Expect: 100-continue".
    const std::string large =
        R"({"req_type":"panel_status","pad":")" + std::string(2 * 1024 * 1024, 'x') + R"("})";
    for (const std::string& body : {panelStatus(), large}) {
        service.reset();
        service.on("panel_status", Reply::json({{"ok", "true"}}));
        auto result = perform(session, postJson(service.endpointUrl(), body));
        ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");

        auto received = service.requests();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].method, "POST");
        EXPECT_EQ(received[0].path, "/api/index.php");
        EXPECT_EQ(received[0].body, body);
        std::set<std::string> names;
        for (const auto& [name, value] : received[0].headers) names.insert(name);
        EXPECT_EQ(names,
                  (std::set<std::string>{"connection", "content-length", "content-type", "host"}));
        const auto connection = received[0].headers.find("connection");
        ASSERT_NE(connection, received[0].headers.end());
        EXPECT_EQ(connection->second, "keep-alive");
        EXPECT_EQ(received[0].headers.find("content-type")->second, "application/json");
        EXPECT_EQ(received[0].headers.find("content-length")->second, std::to_string(body.size()));
    }
}

TEST_F(UrlSessionTest, RequestHeadersOfOurOwnReplaceNothingAndAreSentOnce) {
    service.serveFiles(support::makeTempDir("url"));
    UrlRequest request = getRequest(service.baseUrl() + "/anything");
    request.headers = {{"Accept", "application/json"}, {"X-Trace", "1"}};
    auto result = perform(session, request);
    ASSERT_TRUE(result && result->response);
    auto received = service.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].headers.count("accept"), 1u);
    EXPECT_EQ(received[0].headers.find("accept")->second, "application/json");
    EXPECT_EQ(received[0].headers.find("x-trace")->second, "1");
    EXPECT_EQ(received[0].headers.count("user-agent"), 0u);
    EXPECT_EQ(received[0].headers.count("content-type"), 0u);
}

TEST_F(UrlSessionTest, PostWithoutHeadersCarriesNoneButHostLengthAndKeepAlive) {
    service.on("panel_status", Reply::json({{"ok", "true"}}));
    UrlRequest request = postJson(service.endpointUrl(), panelStatus());
    request.headers.clear();
    auto result = perform(session, request);
    ASSERT_TRUE(result && result->response);
    auto received = service.requests();
    ASSERT_EQ(received.size(), 1u);
    std::set<std::string> names;
    for (const auto& [name, value] : received[0].headers) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"connection", "content-length", "host"}));
}

TEST_F(UrlSessionTest, HeaderThatCouldSmuggleAnotherIsRefusedWithoutSending) {
    UrlRequest request = postJson(service.endpointUrl(), panelStatus());
    request.headers.push_back({"X-Note", "a\r\nInjected: yes"});
    expectNoResponse(perform(session, request));
    EXPECT_TRUE(service.requests().empty());
}

struct StatusCase {
    int status;
    std::string body;
};

class UrlSessionStatusTest : public UrlSessionTest,
                             public ::testing::WithParamInterface<StatusCase> {};

TEST_P(UrlSessionStatusTest, StatusAndBodyReachTheCompletion) {
    service.on("panel_status", Reply::raw(GetParam().body, GetParam().status));
    auto result = perform(session, postJson(service.endpointUrl(), panelStatus()));
    ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
    EXPECT_EQ(result->response->statusCode, GetParam().status);
    EXPECT_EQ(result->response->url, service.endpointUrl());
    EXPECT_EQ(headerOf(*result->response, "content-length"),
              std::to_string(GetParam().body.size()));
    ASSERT_TRUE(result->body);
    EXPECT_EQ(*result->body, GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(Replies, UrlSessionStatusTest,
                         ::testing::Values(StatusCase{200, R"({"ok":"true","result":["0001"]})"},
                                           StatusCase{200, ""}, StatusCase{201, "[]"},
                                           StatusCase{404, "not here"}, StatusCase{500, ""},
                                           StatusCase{200, "<html>not json</html>"},
                                           StatusCase{200, std::string("\0\x01\xFF", 3)}));

TEST_F(UrlSessionTest, NoServerListeningGivesNoResponse) {
    expectNoResponse(perform(
        session, postJson("http://127.0.0.1:" + std::to_string(unusedPort()) + "/api/index.php",
                          panelStatus())));
}

TEST_F(UrlSessionTest, DroppedConnectionGivesNoResponse) {
    service.on("panel_status", Reply::dropped());
    expectNoResponse(perform(session, postJson(service.endpointUrl(), panelStatus())));
    EXPECT_EQ(service.count("panel_status"), 1u);
}

TEST_F(UrlSessionTest, ReplyThatIsNotHttpGivesNoResponse) {
    RawServer garbage("SSH-2.0-OpenSSH\r\n\r\nnot a web server\r\n");
    expectNoResponse(perform(session, postJson(garbage.url(), panelStatus())));
}

// A short idle limit, so that the cases below take seconds, not minutes.
UrlSession::Config briskConfig() {
    UrlSession::Config config;
    config.idleLimit = 1500ms;
    return config;
}

const std::string kSlowBody = R"({"ok":"true","message":"slow but steady reply!"})";

// 48 bytes in 4-byte pieces. The idle limit runs on a clock the case moves: by two thirds of
// the limit before each piece after the first, once the client has read the piece before. So
// the reply lasts over seven limits on that clock while no pause reaches one, however busy the
// machine (a real pause could stretch past the limit on a loaded one).
TEST_F(UrlSessionTest, ReplyThatKeepsArrivingCompletesPastTheIdleLimit) {
    ASSERT_EQ(kSlowBody.size(), 48u);
    auto clock = std::make_shared<platform::ManualClock>();
    UrlSession::Config config;
    config.idleLimit = 10s;  // also the limit of connecting, which runs on the system's clock
    config.clock = clock;
    UrlSession brisk{config};
    const auto started = clock->now();
    service.on("panel_status", Reply::raw(kSlowBody).inPieces(
                                   4, [clock, step = config.idleLimit * 2 / 3](int connection) {
                                       EXPECT_TRUE(support::readByTheClient(connection, kLimit))
                                           << "the client did not read the piece before";
                                       clock->set(clock->now() + step);
                                   }));
    auto result = perform(brisk, postJson(service.endpointUrl(), panelStatus()));
    ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
    EXPECT_EQ(result->body, kSlowBody);
    EXPECT_GT(clock->now() - started, 7 * config.idleLimit);
}

TEST_F(UrlSessionTest, ExchangeThatGoesQuietForTheIdleLimitGivesNoResponse) {
    UrlSession brisk{briskConfig()};
    Reply silent = Reply::raw(kSlowBody);
    silent.delay = 20s;  // no byte of the reply; cut short when the double stops
    for (const Reply& reply : {silent, Reply::raw(kSlowBody).inPieces(4, 20s)}) {
        service.on("panel_status", reply);
        expectNoResponse(perform(brisk, postJson(service.endpointUrl(), panelStatus())));
    }
    EXPECT_EQ(service.count("panel_status"), 2u);
}

TEST_F(UrlSessionTest, ServerThatNeverAcceptsGivesNoResponseAfterTheIdleLimit) {
    UrlSession brisk{briskConfig()};
    const Listener silent;
    expectNoResponse(perform(brisk, postJson(silent.url(), panelStatus())));
}

TEST_F(UrlSessionTest, TimeoutOfTheRequestGivesNoResponse) {
    Reply slow = Reply::json({{"ok", "true"}});
    slow.delay = 20s;  // cut short when the double stops
    service.on("panel_status", slow);
    UrlRequest request = postJson(service.endpointUrl(), panelStatus());
    request.timeout = 200ms;
    expectNoResponse(perform(session, request));
}

TEST_F(UrlSessionTest, DefaultIdleLimitIsSixtySeconds) {
    EXPECT_EQ(UrlSession::Config{}.idleLimit, 60s);
    EXPECT_FALSE(UrlRequest{}.timeout);
}

struct CeilingCase {
    std::size_t bodyBytes;
    bool answered;
};

class UrlSessionCeilingTest : public UrlSessionTest,
                              public ::testing::WithParamInterface<CeilingCase> {
  protected:
    static constexpr std::size_t kCeiling = 4096;
    UrlSession limited{UrlSession::Config{"", kCeiling}};
};

TEST_P(UrlSessionCeilingTest, AnnouncedLengthOverTheCeilingGivesNoResponse) {
    const std::string body(GetParam().bodyBytes, 'b');
    service.on("panel_status", Reply::raw(body));
    auto result = perform(limited, postJson(service.endpointUrl(), panelStatus()));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->response.has_value(), GetParam().answered) << result->error;
    EXPECT_EQ(result->body, GetParam().answered ? std::optional(body) : std::nullopt);
}

TEST_P(UrlSessionCeilingTest, UnannouncedLengthOverTheCeilingGivesNoResponse) {
    const std::string body(GetParam().bodyBytes, 'u');
    RawServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
    auto result = perform(limited, postJson(server.url(), panelStatus()));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->response.has_value(), GetParam().answered) << result->error;
    EXPECT_EQ(result->body, GetParam().answered ? std::optional(body) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Sizes, UrlSessionCeilingTest,
                         ::testing::Values(CeilingCase{4095, true}, CeilingCase{4096, true},
                                           CeilingCase{4097, false},
                                           CeilingCase{1024 * 1024, false}));

struct RedirectCase {
    int status;
    bool followed;  // as a GET without the body; else the exchange ends with no response
};

class UrlSessionRedirectTest : public UrlSessionTest,
                               public ::testing::WithParamInterface<RedirectCase> {};

// 301, 302 and 303 turn the POST into a GET without body (which the double answers 404 on the
// endpoint); 307 and 308 would send the same POST again, here or to another server: a payment
// would be carried out twice, so the exchange ends with no response after the one request.
TEST_P(UrlSessionRedirectTest, PostFollowsOnlyRedirectsThatDropItsBody) {
    const auto& c = GetParam();
    ServiceDouble elsewhere;
    elsewhere.on("panel_status", Reply::json({{"ok", "true"}}));
    for (const ServiceDouble* target : {&service, &elsewhere}) {
        service.reset();
        service.on("panel_status", Reply::redirect(c.status, target->endpointUrl()));
        auto result = perform(session, postJson(service.endpointUrl(), panelStatus()));
        ASSERT_TRUE(waitUntilIdle(session));
        if (!c.followed) {
            expectNoResponse(result);
            EXPECT_EQ(service.requests().size(), 1u);
            EXPECT_EQ(elsewhere.requests().size(), 0u);
            continue;
        }
        ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
        EXPECT_EQ(result->response->url, target->endpointUrl());
        EXPECT_EQ(headerOf(*result->response, "location"), "<none>");  // the final reply's only
        EXPECT_EQ(result->response->statusCode, 404);
        auto received = target->requests();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().method, "GET");
        EXPECT_EQ(received.back().path, "/api/index.php");
        EXPECT_EQ(received.back().body, "");
        elsewhere.reset();
    }
}

// Once a redirect has turned the POST into a GET without its body, a later 307 repeats only
// that GET: nothing is sent again, so it is followed.
TEST_F(UrlSessionTest, ARedirectAfterTheBodyWasDroppedIsFollowed) {
    service.on("panel_status", Reply::redirect(303, service.baseUrl() + "/moved"));
    service.onFile("/moved", Reply::redirect(307, service.baseUrl() + "/final"));
    service.onFile("/final", Reply::raw("arrived"));
    auto result = perform(session, postJson(service.endpointUrl(), panelStatus()));
    ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
    EXPECT_EQ(result->response->statusCode, 200);
    EXPECT_EQ(result->body, "arrived");
    const auto received = service.requests();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[1].method, "GET");
    EXPECT_EQ(received[2].path, "/final");
    EXPECT_EQ(received[2].body, "");
}

INSTANTIATE_TEST_SUITE_P(Codes, UrlSessionRedirectTest,
                         ::testing::Values(RedirectCase{301, true}, RedirectCase{302, true},
                                           RedirectCase{303, true}, RedirectCase{307, false},
                                           RedirectCase{308, false}));

TEST_F(UrlSessionTest, RedirectToAnotherServerIsFollowed) {
    ServiceDouble elsewhere;
    elsewhere.onFile("/picture.png", Reply::raw("moved"));
    service.onFile("/picture.png", Reply::redirect(307, elsewhere.baseUrl() + "/picture.png"));
    auto result = readWhole(session, service.baseUrl() + "/picture.png");
    ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
    EXPECT_EQ(result->response->url, elsewhere.baseUrl() + "/picture.png");
    EXPECT_EQ(result->body, "moved");
    EXPECT_EQ(elsewhere.countPath("/picture.png"), 1u);
}

TEST_F(UrlSessionTest, CompletionsRunOnTheSessionQueueOneAtATime) {
    service.on("panel_status", Reply::json({{"ok", "true"}}));
    constexpr int kRequests = 6;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> done{0};
    std::atomic<bool> offQueue{false};
    for (int i = 0; i < kRequests; ++i) {
        session.dataTask(postJson(service.endpointUrl(), panelStatus()), [&](UrlResult result) {
            const int now = ++running;
            mostAtOnce = std::max(mostAtOnce.load(), now);
            if (!session.queue().isCurrent() || MainLoop::shared().isMainThread() ||
                !result.response)
                offQueue = true;
            std::this_thread::sleep_for(5ms);  // room for a second completion to overlap
            --running;
            ++done;
        });
    }
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return done == kRequests; }, kLimit));
    EXPECT_FALSE(offQueue);
    EXPECT_EQ(mostAtOnce, 1);
}

// The slow reply is held back until the fast exchange's completion has run, so the order
// owes nothing to timing: completions in the order the exchanges were started would wait on
// each other until the guard ran out, and come out the other way round.
TEST_F(UrlSessionTest, CompletionsRunInTheOrderTheExchangesFinish) {
    struct Progress {
        std::mutex mutex;
        std::condition_variable changed;
        bool slowArrived = false;
        std::vector<std::string> order;
    };
    // Shared, so that a completion that comes after a failed wait finds it still alive.
    auto progress = std::make_shared<Progress>();
    const std::string slowBody = R"({"ok":"slow"})";
    RawServer slow("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(slowBody.size()) + "\r\nConnection: close\r\n\r\n" + slowBody,
                   [progress](int) {
                       std::unique_lock lock(progress->mutex);
                       progress->slowArrived = true;
                       progress->changed.notify_all();
                       progress->changed.wait_for(lock, kLimit,
                                                  [&] { return !progress->order.empty(); });
                   });
    service.on("fast", Reply::json({{"ok", "fast"}}));
    auto record = [progress](UrlResult result) {
        {
            std::lock_guard lock(progress->mutex);
            progress->order.push_back(result.body.value_or("none"));
        }
        progress->changed.notify_all();
    };
    session.dataTask(postJson(slow.url(), R"({"req_type":"slow"})"), record);
    {
        std::unique_lock lock(progress->mutex);
        ASSERT_TRUE(progress->changed.wait_for(lock, kLimit, [&] { return progress->slowArrived; }))
            << "the slow request never reached its server";
    }
    session.dataTask(postJson(service.endpointUrl(), R"({"req_type":"fast"})"), record);
    ASSERT_TRUE(waitUntilIdle(session));
    std::lock_guard lock(progress->mutex);
    EXPECT_EQ(progress->order, (std::vector<std::string>{R"({"ok":"fast"})", slowBody}));
}

TEST_F(UrlSessionTest, SequentialRequestsReuseOneConnection) {
    service.on("panel_status", Reply::json({{"ok", "true"}}));
    auto first = perform(session, postJson(service.endpointUrl(), panelStatus()));
    auto second = perform(session, postJson(service.endpointUrl(), panelStatus()));
    ASSERT_TRUE(first && first->response && second && second->response);
    EXPECT_EQ(first->newConnections, 1);
    EXPECT_EQ(second->newConnections, 0);
    EXPECT_EQ(first->localPort, second->localPort);
    EXPECT_EQ(service.count("panel_status"), 2u);
}

// What the service announced ("Keep-Alive: timeout=T, max=N") bounds the reuse of a
// connection, allowing a round trip before the limit, though the connection is still open.
TEST_F(UrlSessionTest, AConnectionIsNotReusedPastWhatTheServiceAnnounced) {
    struct Case {
        std::string keepAlive;
        std::chrono::milliseconds pause;
        long newConnections;  // of the second request
    };
    for (const Case& c :
         {Case{"timeout=5, max=0", 0ms, 1}, Case{"timeout=5, max=2", 0ms, 0},
          Case{"timeout=1", 800ms, 1}, Case{"timeout=3", 0ms, 0}, Case{"nonsense", 0ms, 0},
          Case{R"(timeout="1")", 800ms, 1}, Case{R"(max="0")", 0ms, 1},
          Case{"timeout=99999999999, max=99999999999", 0ms, 0},
          Case{"Timeout=1, timeout=30", 800ms, 1}}) {
        SCOPED_TRACE(c.keepAlive + " after " + std::to_string(c.pause.count()) + " ms");
        auto reply = Reply::json({{"ok", "true"}});
        reply.headers = {{"Keep-Alive", c.keepAlive}};
        service.on("panel_status", reply);
        auto first = perform(session, postJson(service.endpointUrl(), panelStatus()));
        ASSERT_TRUE(first && first->response) << (first ? first->error : "hang");
        std::this_thread::sleep_for(c.pause);
        auto second = perform(session, postJson(service.endpointUrl(), panelStatus()));
        ASSERT_TRUE(second && second->response) << (second ? second->error : "hang");
        EXPECT_EQ(second->newConnections, c.newConnections);
    }
}

// Answers each request at once and keeps its connection for the next, announcing the case's
// Keep-Alive (none when empty); closes every open connection at once when asked, as a server's
// reload or restart does. Answers may be held until a number of requests wait side by side,
// so that each of them has a connection of its own.
class KeptAliveServer {
  public:
    explicit KeptAliveServer(const std::string& keepAlive)
        : reply_("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" +
                 (keepAlive.empty() ? "" : "Keep-Alive: " + keepAlive + "\r\n") +
                 "Content-Length: 2\r\n\r\n{}") {
        listener_ = listenOnLoopback(port_);
        accepting_ = std::thread([this] { accept(); });
    }
    ~KeptAliveServer() {
        shutdown(listener_, SHUT_RDWR);  // wakes accept()
        accepting_.join();
        closeAll();
        for (auto& serving : serving_) serving.join();
        close(listener_);
    }
    KeptAliveServer(const KeptAliveServer&) = delete;
    KeptAliveServer& operator=(const KeptAliveServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int requests() const { return requests_; }

    // Every connection open now is closed once this returns.
    void closeAll() {
        std::lock_guard lock(mutex_);
        for (int connection : open_) shutdown(connection, SHUT_RDWR);
    }
    // The next answers wait until this many requests wait for theirs.
    void holdAnswersFor(int requests) {
        std::lock_guard lock(mutex_);
        heldFor_ = requests;
    }

  private:
    void accept() {
        for (;;) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            std::lock_guard lock(mutex_);
            open_.insert(connection);
            serving_.emplace_back([this, connection] { serve(connection); });
        }
    }
    void serve(int connection) {
        while (readRequest(connection)) {
            ++requests_;
            {
                std::unique_lock lock(mutex_);
                ++waiting_;
                changed_.notify_all();
                changed_.wait_for(lock, kLimit, [this] { return waiting_ >= heldFor_; });
                heldFor_ = 0;
            }
            sendAll(connection, reply_);
            std::lock_guard lock(mutex_);
            --waiting_;
        }
        std::lock_guard lock(mutex_);
        open_.erase(connection);
        close(connection);
    }

    const std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<int> open_;
    int waiting_ = 0;
    int heldFor_ = 0;
    std::vector<std::thread> serving_;
    std::thread accepting_;
};

// One step of a case below: an action (with the connections it should open), two actions side
// by side (each on a connection of its own), a pause with the connections idle, or the server
// closing every open connection at once.
struct LearningStep {
    enum class What { act, pair, pause, closeAll } what;
    long newConnections = 0;
    std::chrono::milliseconds idle{0};
};

LearningStep actOn(long newConnections) {
    return {LearningStep::What::act, newConnections};
}
LearningStep pauseFor(std::chrono::milliseconds idle) {
    return {LearningStep::What::pause, 0, idle};
}
const LearningStep kPair{LearningStep::What::pair};
const LearningStep kCloseAll{LearningStep::What::closeAll};

struct LearningCase {
    std::string name;
    std::string keepAlive;  // what the server announces
    std::vector<LearningStep> steps;
};

class IdleLimitLearningTest : public UrlSessionTest,
                              public ::testing::WithParamInterface<LearningCase> {};

// How long the service keeps an idle connection, learned from its closes, on a clock the case
// moves: a close that may show the limit is kept to until a connection still open past it
// shows it was an event (a reload or a restart), and reuse goes on after it; one surely an
// event teaches nothing. A connection is given up a round trip, at least 250 ms, before the
// limit known.
TEST_P(IdleLimitLearningTest, ClosesTeachTheLimitUntilAConnectionOutlastsThem) {
    KeptAliveServer server(GetParam().keepAlive);
    auto clock = std::make_shared<platform::ManualClock>();
    UrlSession::Config config;
    config.clock = clock;
    UrlSession learner(config);
    int actions = 0;
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const LearningStep& step = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.what) {
            case LearningStep::What::act: {
                auto result = perform(learner, postJson(server.url(), panelStatus()));
                ++actions;
                ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
                EXPECT_EQ(result->newConnections, step.newConnections);
                break;
            }
            case LearningStep::What::pair: {
                server.holdAnswersFor(2);
                auto first = std::async(std::launch::async, [&] {
                    return perform(learner, postJson(server.url(), panelStatus()));
                });
                auto second = perform(learner, postJson(server.url(), panelStatus()));
                actions += 2;
                for (const auto& result : {first.get(), second}) {
                    ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
                    EXPECT_EQ(result->newConnections, 1);
                }
                break;
            }
            case LearningStep::What::pause:
                clock->set(clock->now() + step.idle);
                break;
            case LearningStep::What::closeAll:
                server.closeAll();
                break;
        }
    }
    EXPECT_EQ(server.requests(), actions);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, IdleLimitLearningTest,
    ::testing::Values(
        // nothing announced: a lone close shows the limit (3 s)
        LearningCase{"ALoneClose",
                     "",
                     {actOn(1), pauseFor(3s), kCloseAll, actOn(1), pauseFor(1s), actOn(0),
                      pauseFor(2900ms), actOn(1)}},
        // a close before the announced limit (5 s) is an event
        LearningCase{"BeforeTheAnnouncedLimit",
                     "timeout=5",
                     {actOn(1), pauseFor(1s), kCloseAll, actOn(1), pauseFor(2s), actOn(0)}},
        // the service answered on a connection idle for 2 s: a close after 1 s is an event
        LearningCase{"SoonerThanAnAnswerCame",
                     "",
                     {actOn(1), pauseFor(2s), actOn(0), pauseFor(1s), kCloseAll, actOn(1),
                      pauseFor(1500ms), actOn(0)}},
        // two idle connections closed in one moment, early: undone by the next one kept longer
        LearningCase{"TogetherWithAnother",
                     "",
                     {kPair, pauseFor(1s), kCloseAll, actOn(1), pauseFor(1500ms), actOn(0)}},
        // two connections parked together and closed together at the limit (3 s) show it
        LearningCase{"TogetherAtTheLimit",
                     "",
                     {kPair, pauseFor(3s), kCloseAll, actOn(1), pauseFor(2s), actOn(0),
                      pauseFor(2900ms), actOn(1)}},
        // a restart's close (2 s) after a limit was learned (3 s): undone by the next connection
        // still open a margin past it, while the limit holds on
        LearningCase{
            "AnEarlierCloseIsUndone",
            "",
            {actOn(1), pauseFor(3s), kCloseAll, actOn(1), pauseFor(2s), kCloseAll, actOn(1),
             pauseFor(2500ms), actOn(0), pauseFor(2500ms), actOn(0), pauseFor(2900ms), actOn(1)}},
        // a limit learned (3 s) stays when a restart closes a connection earlier
        LearningCase{
            "AfterALimitWasLearned",
            "",
            {actOn(1), pauseFor(3s), kCloseAll, actOn(1), pauseFor(1s), actOn(0), pauseFor(500ms),
             kCloseAll, actOn(1), pauseFor(2s), actOn(0), pauseFor(2900ms), actOn(1)}}),
    [](const auto& info) { return info.param.name; });

// Answers every request with the same reply and counts the requests; on its first
// connection, once let go after the reply, it sends bytes nobody asked for and closes its end.
class UnaskedBytesServer {
  public:
    UnaskedBytesServer(std::string reply, std::size_t unasked)
        : server_(
              std::move(reply), [this](int) { ++requests_; }, {},
              [this, unasked](int connection) {
                  if (!first_.exchange(false)) return;
                  if (letGo_.wait_for(kLimit) != std::future_status::ready) return;
                  const std::string bytes(unasked, 'x');
                  std::size_t sent = 0;
                  while (sent < bytes.size()) {
                      const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent,
                                             MSG_NOSIGNAL | MSG_DONTWAIT);
                      if (n <= 0) break;
                      sent += static_cast<std::size_t>(n);
                  }
                  shutdown(connection, SHUT_WR);
                  sent_.set_value();
              }) {}
    ~UnaskedBytesServer() {
        if (!released_) release_.set_value();  // a failed case: the server thread goes on
    }

    std::string url() const { return server_.url(); }
    int requests() const { return requests_; }

    // The bytes and the end follow on the first connection; true once they are out.
    bool sendUnasked() {
        released_ = true;
        release_.set_value();
        return sent_.get_future().wait_for(kLimit) == std::future_status::ready;
    }

  private:
    std::atomic<int> requests_{0};
    std::atomic<bool> first_{true};
    bool released_ = false;
    std::promise<void> release_;
    std::shared_future<void> letGo_ = release_.get_future().share();
    std::promise<void> sent_;
    RawServer server_;  // last: its thread uses the members above
};

// HTTP/1.1 sends nothing unasked: a server that sends bytes on an idle kept-alive connection
// and then closes it is done with it, however many bytes came. The next action goes out on a
// new connection and reaches the server once.
TEST_F(UrlSessionTest, AnIdleConnectionThatReceivedUnaskedBytesIsNotReused) {
    for (const std::size_t unasked : {std::size_t{3000}, std::size_t{5000}, std::size_t{60000}}) {
        SCOPED_TRACE(std::to_string(unasked) + " unasked bytes");
        UnaskedBytesServer server(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
            unasked);
        UrlSession fresh{UrlSession::Config{}};
        auto before = perform(fresh, postJson(server.url(), panelStatus()));
        ASSERT_TRUE(before && before->response) << (before ? before->error : "hang");
        ASSERT_TRUE(server.sendUnasked());

        auto next = perform(fresh, postJson(server.url(), panelStatus()));
        EXPECT_TRUE(next && next->response) << (next ? next->error : "hang");
        if (next && next->response) {
            EXPECT_EQ(next->body, "{}");
            EXPECT_EQ(next->newConnections, 1);
        }
        EXPECT_EQ(server.requests(), 2);
    }
}

// The connection an answer that redirects came on stays in the cache when the exchange
// moves to another server, and is checked like any other before it is reused.
TEST_F(UrlSessionTest, TheConnectionARedirectLeftIsNotReusedOnceTheServiceClosedIt) {
    service.onFile("/done", Reply::raw("done"));
    UnaskedBytesServer redirecting("HTTP/1.1 303 See Other\r\nLocation: " + service.baseUrl() +
                                       "/done\r\nContent-Length: 0\r\n\r\n",
                                   100);
    auto first = perform(session, postJson(redirecting.url(), panelStatus()));
    ASSERT_TRUE(first && first->response) << (first ? first->error : "hang");
    EXPECT_EQ(first->body, "done");
    ASSERT_TRUE(redirecting.sendUnasked());

    auto next = perform(session, postJson(redirecting.url(), panelStatus()));
    EXPECT_TRUE(next && next->response) << (next ? next->error : "hang");
    if (next && next->response) EXPECT_EQ(next->body, "done");
    EXPECT_EQ(redirecting.requests(), 2);
    EXPECT_EQ(service.countPath("/done"), 2u);
}

TEST_F(UrlSessionTest, ExchangeCountsAsActivityUntilItsCompletionHasReturned) {
    service.on("panel_status", Reply::json({{"ok", "true"}}));
    std::atomic<int> inFlightInside{-1};
    std::atomic<int> activityInside{-1};
    session.dataTask(postJson(service.endpointUrl(), panelStatus()), [&](UrlResult) {
        inFlightInside = session.inFlight();
        activityInside = MainLoop::shared().activity();
    });
    EXPECT_EQ(session.inFlight(), 1);
    EXPECT_GE(MainLoop::shared().activity(), 1);
    ASSERT_TRUE(waitUntilIdle(session));
    EXPECT_EQ(inFlightInside, 1);
    EXPECT_EQ(activityInside, 1);
    EXPECT_EQ(session.inFlight(), 0);
    EXPECT_TRUE(MainLoop::shared().isQuiescent());
}

// Whatever the completion holds (a screen waiting for its reply) is let go before the
// exchange's activity ends: a loop waiting for it to go ends when the activity does.
TEST_F(UrlSessionTest, ACompletionIsLetGoBeforeItsActivityEnds) {
    service.on("panel_status", Reply::json({{"ok", "true"}}));
    struct Held {
        UrlSession& session;
        std::atomic<int>& inFlightAtRelease;
        ~Held() { inFlightAtRelease = session.inFlight(); }
    };
    std::atomic<int> inFlightAtRelease{-1};
    auto held = std::make_shared<Held>(Held{session, inFlightAtRelease});
    std::weak_ptr<Held> watch = held;
    std::atomic<bool> called{false};
    session.dataTask(postJson(service.endpointUrl(), panelStatus()),
                     [held = std::move(held), &called](UrlResult) { called = true; });
    ASSERT_TRUE(waitUntilIdle(session));
    EXPECT_TRUE(called);
    EXPECT_TRUE(watch.expired()) << "still held after the activity ended";
    EXPECT_EQ(inFlightAtRelease, 1) << "let go after the activity ended";
}

// A completion that works long holds up only the session's queue: the I/O thread goes on
// reading replies and sending requests, and the time the queue is held counts against no
// exchange's idle limit. The limit runs on a clock the test moves: past the limit while the
// queue is held, once the reply has been read whole (the client closes the connection, as
// the reply asks). An exchange that is silent meanwhile is cut at its limit all the same.
TEST_F(UrlSessionTest, AQueueHeldLongerThanTheIdleLimitCutsNoExchangeShort) {
    enum class When { sentBeforeTheHold, sentDuringTheHold, silentDuringTheHold };
    const std::pair<When, const char*> cases[] = {
        {When::sentBeforeTheHold, "sent before the hold, answered while held"},
        {When::sentDuringTheHold, "sent and answered while held"},
        {When::silentDuringTheHold, "sent while held, never answered"},
    };
    auto clock = std::make_shared<platform::ManualClock>();
    UrlSession::Config config;
    config.idleLimit = 1s;
    config.clock = clock;
    const std::string body = R"({"ok":"true"})";
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    for (const auto& entry : cases) {
        const When when = entry.first;
        SCOPED_TRACE(entry.second);
        // Shared with the servers' threads.
        struct Hold {
            std::latch started{1};
            std::latch released{1};
            std::latch caseOver{1};
            std::promise<void> arrived;  // the request reached the silent server
            std::promise<void> givenUp;  // the session closed its connection to it
            std::promise<void> replyRead;
            std::once_flag releasedOnce;
            void release() {
                std::call_once(releasedOnce, [this] { released.count_down(); });
            }
        };
        auto hold = std::make_shared<Hold>();
        std::unique_ptr<UrlSession> held;
        auto holdQueue = [hold, &held] {
            held->queue().async([hold] {
                hold->started.count_down();
                hold->released.wait();
            });
            hold->started.wait();
        };
        RawServer server(
            reply,
            [&holdQueue, when](int) {
                if (when == When::sentBeforeTheHold) holdQueue();
            },
            [hold] { hold->replyRead.set_value(); });
        RawServer silent(reply, [hold](int connection) {
            hold->arrived.set_value();
            char byte = 0;
            while (recv(connection, &byte, 1, 0) > 0) {
            }
            hold->givenUp.set_value();
            hold->caseOver.wait();
        });
        // Before the servers and the session go, whatever happened.
        struct Release {
            Hold& hold;
            ~Release() {
                hold.release();
                hold.caseOver.count_down();
            }
        } release{*hold};
        held = std::make_unique<UrlSession>(config);
        if (when != When::sentBeforeTheHold) holdQueue();
        auto promise = std::make_shared<std::promise<UrlResult>>();
        auto result = promise->get_future();
        held->dataTask(postJson(when == When::silentDuringTheHold ? silent.url() : server.url(),
                                panelStatus()),
                       [promise](UrlResult r) { promise->set_value(std::move(r)); });
        auto reached =
            (when == When::silentDuringTheHold ? hold->arrived : hold->replyRead).get_future();
        ASSERT_EQ(reached.wait_for(kLimit), std::future_status::ready)
            << "the exchange did not go on while the queue was held";
        clock->set(clock->now() + 2 * config.idleLimit);
        if (when == When::silentDuringTheHold) {
            // The request's bytes may reach the exchange's reckoning only after the clock has
            // moved: move it on until the limit has run out since then, and the session has
            // given the exchange up (its completion waits behind the hold).
            auto givenUp = hold->givenUp.get_future();
            const auto end = std::chrono::steady_clock::now() + kLimit;
            while (givenUp.wait_for(10ms) != std::future_status::ready &&
                   std::chrono::steady_clock::now() < end)
                clock->set(clock->now() + config.idleLimit);
            ASSERT_EQ(givenUp.wait_for(0s), std::future_status::ready)
                << "a silent exchange was not cut at its limit while the queue was held";
        }
        hold->release();
        ASSERT_EQ(result.wait_for(kLimit), std::future_status::ready) << "hang";
        const UrlResult got = result.get();
        if (when == When::silentDuringTheHold) {
            EXPECT_FALSE(got.response);
            EXPECT_EQ(got.error, "nothing moved for the idle limit");
        } else {
            ASSERT_TRUE(got.response) << got.error;
            EXPECT_EQ(got.body, body);
        }
    }
}

// A completion that waits for the main thread (a synchronous hand-over) holds up no other
// transfer: while the main thread is busy elsewhere, a request it sent goes out and its reply
// is read; its completion runs once the first one has returned.
TEST_F(UrlSessionTest, ARequestGoesOutWhileACompletionWaitsForTheMainThread) {
    service.on("panel_status", Reply::json({{"ok", "true"}}));
    service.on("login", Reply::json({{"ok", "true"}}));
    std::promise<void> waiting;
    std::vector<std::string> order;  // main thread only
    session.dataTask(postJson(service.endpointUrl(), panelStatus()), [&](UrlResult) {
        waiting.set_value();
        platform::Queue::main().sync([&] { order.push_back("first"); });
    });
    ASSERT_EQ(waiting.get_future().wait_for(kLimit), std::future_status::ready);
    // The main thread does not run its queue until the second request has reached the double.
    session.dataTask(postJson(service.endpointUrl(), R"({"req_type":"login"})"), [&](UrlResult) {
        platform::Queue::main().async([&] { order.push_back("second"); });
    });
    EXPECT_TRUE(service.waitFor("login", 1, kLimit)) << "held up by the waiting completion";
    ASSERT_TRUE(waitUntilIdle(session));
    MainLoop::shared().runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(UrlSessionTest, FailedExchangeAlsoEndsItsActivity) {
    UrlRequest request = postJson(service.endpointUrl(), panelStatus());
    request.headers.push_back({"Bad Name", "x"});
    std::atomic<bool> called{false};
    session.dataTask(request, [&](UrlResult result) { called = !result.response; });
    ASSERT_TRUE(waitUntilIdle(session));
    EXPECT_TRUE(called);
}

TEST_F(UrlSessionTest, DestroyingASessionAbandonsItsExchanges) {
    Reply slow = Reply::json({{"ok", "true"}});
    slow.delay = 20s;
    service.on("panel_status", slow);
    std::atomic<bool> completed{false};
    {
        UrlSession shortLived{UrlSession::Config{}};
        shortLived.dataTask(postJson(service.endpointUrl(), panelStatus()),
                            [&](UrlResult) { completed = true; });
        ASSERT_TRUE(service.waitFor("panel_status", 1));
        EXPECT_EQ(MainLoop::shared().activity(), 1);
    }
    EXPECT_FALSE(completed);
    EXPECT_EQ(MainLoop::shared().activity(), 0);
}

TEST_F(UrlSessionTest, ReadWholeReadsAServedFile) {
    const fs::path folder = support::makeTempDir("url");
    std::string picture;
    for (int i = 0; i < 70000; ++i) picture += static_cast<char>(i * 31 % 256);
    std::ofstream(folder / "logo.png", std::ios::binary) << picture;
    service.serveFiles(folder);

    auto found = readWhole(session, service.baseUrl() + "/images/../logo.png");
    ASSERT_TRUE(found && found->response) << (found ? found->error : "hang");
    EXPECT_EQ(found->response->statusCode, 200);
    EXPECT_EQ(headerOf(*found->response, "content-type"), "image/png");
    EXPECT_EQ(found->body, picture);

    auto missing = readWhole(session, service.baseUrl() + "/missing.png");
    ASSERT_TRUE(missing && missing->response);
    EXPECT_EQ(missing->response->statusCode, 404);

    UrlSession limited{UrlSession::Config{"", 1000}};
    expectNoResponse(readWhole(limited, service.baseUrl() + "/logo.png"));

    ASSERT_TRUE(waitUntilIdle(session));
    fs::remove_all(folder);
}

TEST_F(UrlSessionTest, ReadWholeRefusesOtherSchemes) {
    expectNoResponse(readWhole(session, "file:///etc/hostname"));
}

// Reads go over the connections the session's requests keep, and theirs are kept in turn.
TEST_F(UrlSessionTest, ReadsAndRequestsShareTheSessionsConnections) {
    service.on("panel_status", Reply::json({{"ok", "true"}}));
    service.onFile("/picture.png", Reply::raw("picture bytes"));
    auto post = perform(session, postJson(service.endpointUrl(), panelStatus()));
    auto read = readWhole(session, service.baseUrl() + "/picture.png");
    auto again = perform(session, postJson(service.endpointUrl(), panelStatus()));
    ASSERT_TRUE(post && post->response && read && read->response && again && again->response);
    EXPECT_EQ(read->body, "picture bytes");
    EXPECT_EQ(read->newConnections, 0);
    EXPECT_EQ(again->newConnections, 0);
    EXPECT_EQ(service.connections(), 1u);
}

enum class DroppedKind { action, read, get };

struct DroppedCase {
    std::string name;
    DroppedKind kind;  // a POST that may carry something out, one that only reads, a GET of a file
};

class UrlSessionDroppedTest : public UrlSessionTest,
                              public ::testing::WithParamInterface<DroppedCase> {
  protected:
    void SetUp() override {
        UrlSessionTest::SetUp();
        service.on("panel_status", Reply::json({{"ok", "true"}}));
        service.on("withdrawal_request", Reply::json({{"ok", "true"}}));
        service.onFile("/picture.png", Reply::raw("picture bytes"));
    }
    // The case's next exchange gets no answer: the double reads it and drops its connection.
    void dropNext() {
        if (GetParam().kind == DroppedKind::get)
            service.thenFile("/picture.png", Reply::dropped());
        else
            service.then(reqType(), Reply::dropped());
    }
    std::optional<UrlResult> exchange() {
        if (GetParam().kind == DroppedKind::get)
            return readWhole(session, service.baseUrl() + "/picture.png");
        auto request = postJson(service.endpointUrl(), R"({"req_type":")" + reqType() + "\"}");
        request.idempotent = GetParam().kind == DroppedKind::read;
        return perform(session, std::move(request));
    }
    std::size_t received() {
        return GetParam().kind == DroppedKind::get ? service.countPath("/picture.png")
                                                   : service.count(reqType());
    }
    bool sentAgain() const { return GetParam().kind != DroppedKind::action; }

  private:
    std::string reqType() const {
        return GetParam().kind == DroppedKind::action ? "withdrawal_request" : "panel_status";
    }
};

// The service read the request and the kept-alive connection it came on died before any
// byte of the answer: the service may have carried out an action, so that exchange ends with
// no response and the request is not sent again on a new connection; a read (a GET, or a POST
// that changes nothing there) is sent once more on a new connection.
TEST_P(UrlSessionDroppedTest, RequestLostOnAKeptAliveConnectionIsSentAgainOnlyWhenARead) {
    auto first = perform(session, postJson(service.endpointUrl(), panelStatus()));
    ASSERT_TRUE(first && first->response);
    const auto before = received();

    dropNext();
    auto lost = exchange();
    ASSERT_TRUE(waitUntilIdle(session));
    auto requests = service.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_NE(requests[0].connection, 0);
    EXPECT_EQ(requests[1].connection, requests[0].connection) << "not a kept-alive connection";
    if (!sentAgain()) {
        expectNoResponse(lost);
        EXPECT_EQ(received(), before + 1);
    } else {
        ASSERT_TRUE(lost && lost->response) << (lost ? lost->error : "hang");
        EXPECT_EQ(lost->body,
                  GetParam().kind == DroppedKind::get ? "picture bytes" : R"({"ok":"true"})");
        EXPECT_EQ(lost->newConnections, 1);
        ASSERT_EQ(received(), before + 2);
        EXPECT_NE(service.requests().back().connection, requests[0].connection);
    }

    // The next call is a request of its own.
    const auto sent = received();
    auto next = exchange();
    ASSERT_TRUE(next && next->response) << (next ? next->error : "hang");
    EXPECT_EQ(received(), sent + 1);
}

// A read goes once more at most: when the new connection dies too, the exchange ends with no
// response after two requests.
TEST_P(UrlSessionDroppedTest, RequestIsSentAgainOnceAtMost) {
    auto first = perform(session, postJson(service.endpointUrl(), panelStatus()));
    ASSERT_TRUE(first && first->response);
    const auto before = received();

    dropNext();
    dropNext();
    expectNoResponse(exchange());
    ASSERT_TRUE(waitUntilIdle(session));
    EXPECT_EQ(received(), before + (sentAgain() ? 2 : 1));
}

// A request whose new connection dies before any answer was not sent on a connection the
// service may have finished with: it is not sent again, read or not.
TEST_P(UrlSessionDroppedTest, RequestLostOnANewConnectionIsNotSentAgain) {
    dropNext();
    expectNoResponse(exchange());
    ASSERT_TRUE(waitUntilIdle(session));
    EXPECT_EQ(received(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Requests, UrlSessionDroppedTest,
                         ::testing::Values(DroppedCase{"Action", DroppedKind::action},
                                           DroppedCase{"Read", DroppedKind::read},
                                           DroppedCase{"Get", DroppedKind::get}),
                         [](const auto& info) { return info.param.name; });

// Pictures that trickle in hold up neither a quick one read beside them nor the end of the
// session, which abandons them.
void expectSlowReadsHoldUpNothing(ServiceDouble& service, const UrlSession::Config& config) {
    constexpr int kSlow = 6;  // more than the threads of the global queue
    service.onFile("/slow.png", Reply::raw(std::string(64, 's')).inPieces(1, 60s));
    service.onFile("/quick.png", Reply::raw("quick"));
    auto slowCompleted = std::make_shared<std::atomic<int>>(0);
    auto shortLived = std::make_unique<UrlSession>(config);
    for (int i = 0; i < kSlow; ++i)
        shortLived->readWhole(service.baseUrl() + "/slow.png",
                              [slowCompleted](UrlResult) { ++*slowCompleted; });
    ASSERT_TRUE(service.waitForPath("/slow.png", kSlow, kLimit));

    auto quick = readWhole(*shortLived, service.baseUrl() + "/quick.png");
    ASSERT_TRUE(quick && quick->response) << (quick ? quick->error : "hang");
    EXPECT_EQ(quick->body, "quick");
    EXPECT_EQ(*slowCompleted, 0);
    EXPECT_GE(shortLived->inFlight(), kSlow);  // the quick one may still be finishing

    // Each slow read has minutes still to go; ending the session must not wait for them.
    auto ended = std::async(std::launch::async, [&] { shortLived.reset(); });
    ASSERT_EQ(ended.wait_for(kLimit), std::future_status::ready) << "the session waited";
    EXPECT_EQ(*slowCompleted, 0);
    EXPECT_EQ(MainLoop::shared().activity(), 0);
}

TEST_F(UrlSessionTest, SlowReadsHoldUpNeitherOtherReadsNorTheEndOfTheSession) {
    expectSlowReadsHoldUpNothing(service, UrlSession::Config{});
}

class UrlSessionTlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = support::makeTempDir("url");
        certificate = support::TestCertificate::make(folder / "trusted");
        stranger = support::TestCertificate::make(folder / "stranger");
        service = std::make_unique<ServiceDouble>(certificate);
        service->on("panel_status", Reply::json({{"ok", "true"}}));
    }
    void TearDown() override {
        service.reset();
        fs::remove_all(folder);
    }

    fs::path folder;
    support::TestCertificate certificate;
    support::TestCertificate stranger;
    std::unique_ptr<ServiceDouble> service;
};

TEST_F(UrlSessionTlsTest, UnknownCertificateIsRefused) {
    for (const std::string& extraCa :
         {std::string(), stranger.certFile.string(), (folder / "no-such-file.pem").string()}) {
        UrlSession session{UrlSession::Config{extraCa}};
        expectNoResponse(perform(session, postJson(service->endpointUrl(), panelStatus())));
        expectNoResponse(readWhole(session, service->baseUrl() + "/x"));
    }
    EXPECT_EQ(service->count("panel_status"), 0u);
}

TEST_F(UrlSessionTlsTest, CertificateTrustedThroughTheExtraAuthorityIsAccepted) {
    UrlSession session{UrlSession::Config{certificate.certFile.string()}};
    for (int i = 0; i < 2; ++i) {  // a second exchange on the reused connection
        auto result = perform(session, postJson(service->endpointUrl(), panelStatus()));
        ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
        EXPECT_EQ(result->response->statusCode, 200);
        EXPECT_EQ(result->body, R"({"ok":"true"})");
    }
    auto read = readWhole(session, service->baseUrl() + "/missing");
    ASSERT_TRUE(read && read->response) << (read ? read->error : "hang");
    EXPECT_EQ(read->response->statusCode, 404);
    EXPECT_EQ(read->newConnections, 0);
    EXPECT_EQ(service->count("panel_status"), 2u);
}

TEST_F(UrlSessionTlsTest, ExtraAuthorityDoesNotLeakIntoOtherSessions) {
    UrlSession trusting{UrlSession::Config{certificate.certFile.string()}};
    UrlSession plain{UrlSession::Config{}};
    auto trusted = perform(trusting, postJson(service->endpointUrl(), panelStatus()));
    ASSERT_TRUE(trusted && trusted->response);
    expectNoResponse(perform(plain, postJson(service->endpointUrl(), panelStatus())));
}

TEST_F(UrlSessionTlsTest, RedirectFromHttpsToHttpIsRefusedBeforeAnythingIsSent) {
    ServiceDouble plain;
    plain.on("panel_status", Reply::json({{"ok", "true"}}));
    UrlSession session{UrlSession::Config{certificate.certFile.string()}};
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        service->on("panel_status", Reply::redirect(status, plain.endpointUrl()));
        expectNoResponse(perform(session, postJson(service->endpointUrl(), panelStatus())));
    }
    EXPECT_TRUE(plain.requests().empty());
}

// The https step in the middle of a chain that began in clear rules out clear text after it.
TEST_F(UrlSessionTlsTest, ChainThatWentToHttpsNeverComesBackToHttp) {
    ServiceDouble plain;
    plain.thenFile("/picture.png", Reply::redirect(307, service->baseUrl() + "/picture.png"));
    plain.onFile("/picture.png", Reply::raw("in clear"));
    service->onFile("/picture.png", Reply::redirect(307, plain.baseUrl() + "/picture.png"));
    UrlSession session{UrlSession::Config{certificate.certFile.string()}};
    expectNoResponse(readWhole(session, plain.baseUrl() + "/picture.png"));
    EXPECT_EQ(plain.countPath("/picture.png"), 1u);
    EXPECT_EQ(service->countPath("/picture.png"), 1u);
}

TEST_F(UrlSessionTlsTest, RedirectFromHttpsToHttpsIsFollowed) {
    service->thenFile("/picture.png", Reply::redirect(308, service->baseUrl() + "/moved.png"));
    service->onFile("/moved.png", Reply::raw("moved"));
    UrlSession session{UrlSession::Config{certificate.certFile.string()}};
    auto result = readWhole(session, service->baseUrl() + "/picture.png");
    ASSERT_TRUE(result && result->response) << (result ? result->error : "hang");
    EXPECT_EQ(result->body, "moved");
    EXPECT_EQ(service->countPath("/moved.png"), 1u);
}

TEST_F(UrlSessionTlsTest, SlowReadsHoldUpNeitherOtherReadsNorTheEndOfTheSession) {
    expectSlowReadsHoldUpNothing(*service, UrlSession::Config{certificate.certFile.string()});
}

// The process-wide session ends with the process: an exchange still in flight and a
// completion waiting for the main queue must neither hang nor crash the exit.
class UrlSessionExitDeathTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(UrlSessionExitDeathTest, ExitWithWorkInFlightEndsCleanly) {
    EXPECT_EXIT(
        {
            alarm(60);  // a hang at exit ends the child by a signal, failing the test
            // Hand-made servers only: the service double's threads would outlive the exit.
            RawServer quick("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
            const Listener silent;  // takes the connection and never answers
            MainLoop::shared().adoptCurrentThread();
            std::atomic<bool> waiting{false};
            UrlSession& shared = UrlSession::shared();
            shared.dataTask(postJson(silent.url(), panelStatus()), [](UrlResult) {});
            shared.dataTask(postJson(quick.url(), panelStatus()), [&](UrlResult) {
                waiting = true;
                platform::Queue::main().sync([] {});  // nobody runs the main queue any more
            });
            while (!waiting) std::this_thread::sleep_for(1ms);
            std::exit(shared.inFlight() == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A session that is not the process-wide one, destroyed on the main thread while one of its
// completions waits for the main queue, lets that completion go: the block it waits on never
// runs, and the destruction returns.
TEST_F(UrlSessionExitDeathTest, ASessionDestroyedOnTheMainThreadLetsGoACompletionWaitingForIt) {
    EXPECT_EXIT(
        {
            alarm(60);  // a hang ends the child by a signal, failing the test
            RawServer quick("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
            MainLoop::shared().adoptCurrentThread();
            std::atomic<bool> ran{false};
            std::atomic<bool> returned{false};
            {
                UrlSession session{UrlSession::Config{}};
                session.dataTask(postJson(quick.url(), panelStatus()), [&](UrlResult) {
                    platform::Queue::main().sync([&] { ran = true; });
                    returned = true;
                });
                // The session goes once the completion's block waits on the main queue.
                while (!MainLoop::shared().hasQueuedTasks()) std::this_thread::sleep_for(1ms);
            }
            MainLoop::shared().runUntilIdle();
            std::exit(returned && !ran ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
