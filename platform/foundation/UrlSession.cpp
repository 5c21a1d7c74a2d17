#include "platform/foundation/UrlSession.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/foundation/CurlTransfer.h"
#include "platform/foundation/ExtraCertificates.h"
#include "platform/foundation/IdleConnections.h"
#include "platform/foundation/Trace.h"

namespace platform {

namespace {

// Idle connections kept for reuse: enough for an item's pictures read side by side over
// HTTP/1.1, so that opening the item again opens no connection.
constexpr long kCachedConnections = 16;

void initialiseCurlOnce() {
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) trace("url session: libcurl did not initialise");
}

}  // namespace

// Named rather than anonymous: the session's own type holds these (and in a unity build an
// anonymous namespace in a type's members is reported as a linkage fault).
namespace url_session_parts {

// What an exchange may still need after the session object is gone.
struct SessionState {
    explicit SessionState(const UrlSession::Config& c)
        : config(c),
          certificates(c.extraCaFile),
          clock(c.clock ? c.clock : std::make_shared<SystemClock>()) {}

    CurlTransfer::Rules rules() const {
        return {config.maxBodyBytes, &certificates, config.idleLimit, clock.get()};
    }

    const UrlSession::Config config;
    const ExtraCertificates certificates;
    const std::shared_ptr<const Clock> clock;
    std::atomic<int> inFlight{0};
    std::atomic<bool> closing{false};
};

// One exchange's share of the main loop's background activity, from its start until its
// completion has returned or was dropped.
class ActivityLease {
  public:
    explicit ActivityLease(std::shared_ptr<SessionState> state) : state_(std::move(state)) {
        state_->inFlight.fetch_add(1);
        MainLoop::shared().beginActivity();
    }
    ~ActivityLease() {
        state_->inFlight.fetch_sub(1);
        MainLoop::shared().endActivity();
    }
    ActivityLease(const ActivityLease&) = delete;
    ActivityLease& operator=(const ActivityLease&) = delete;

    const SessionState& state() const { return *state_; }

  private:
    std::shared_ptr<SessionState> state_;
};

struct Exchange {
    Exchange(UrlRequest request, CurlTransfer::Rules rules, UrlSession::Completion done,
             std::shared_ptr<ActivityLease> activity)
        : transfer(std::move(request), rules),
          completion(std::move(done)),
          lease(std::move(activity)) {}

    CurlTransfer transfer;
    UrlSession::Completion completion;
    std::shared_ptr<ActivityLease> lease;
};

// A finished exchange's block on the session's queue. Its completion, and whatever that holds
// (a screen waiting for its reply), is let go before the exchange's activity ends, whether
// the block ran or was dropped: whoever sees the activity end finds them released.
class Delivery {
  public:
    Delivery(UrlSession::Completion completion, UrlResult result,
             std::shared_ptr<ActivityLease> lease)
        : completion_(std::move(completion)),
          result_(std::move(result)),
          lease_(std::move(lease)) {}
    Delivery(const Delivery&) = default;  // as a block must be; only ever moved
    Delivery(Delivery&&) = default;
    Delivery& operator=(const Delivery&) = delete;
    Delivery& operator=(Delivery&&) = delete;
    ~Delivery() { release(); }

    void operator()() {
        if (!lease_->state().closing) completion_(std::move(result_));
        release();
    }

  private:
    void release() {
        completion_ = nullptr;
        lease_.reset();
    }

    UrlSession::Completion completion_;
    UrlResult result_;
    std::shared_ptr<ActivityLease> lease_;
};

}  // namespace url_session_parts

using url_session_parts::ActivityLease;
using url_session_parts::Delivery;
using url_session_parts::Exchange;
using url_session_parts::SessionState;

struct UrlSession::Impl {
    Impl(Config config, bool processWide);
    ~Impl();

    void submit(std::unique_ptr<Exchange> exchange);
    void deliver(Exchange& exchange, UrlResult result);

    // The I/O thread.
    void run();
    bool admitIncoming();
    void collectFinished();
    int pollTimeoutMs() const;

    const std::shared_ptr<SessionState> state;
    const bool processWide;
    CURLM* multi = nullptr;
    // TLS sessions resumed on the session's later connections. Used by the I/O thread only,
    // so it needs no locks.
    CURLSH* share = nullptr;
    CurlHandles handles;
    // The connections waiting in the multi's cache between exchanges. I/O thread only.
    IdleConnections connections{*state->clock};

    std::mutex mutex;
    std::vector<std::unique_ptr<Exchange>> incoming;
    bool stopping = false;

    // Where completions run. Stopped in the destructor's body, while what a running
    // completion may still reach (a new dataTask locks the mutex, uses the handles) is alive.
    std::unique_ptr<SerialQueue> queue = std::make_unique<SerialQueue>("url-session");
    std::map<CURL*, std::unique_ptr<Exchange>> running;  // I/O thread only
    std::thread io;
};

UrlSession::Impl::Impl(Config config, bool wide)
    : state(std::make_shared<SessionState>(config)), processWide(wide) {
    initialiseCurlOnce();
    multi = curl_multi_init();
    share = curl_share_init();
    if (share) curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    if (multi) {
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kCachedConnections);
        io = startBackgroundThread([this] { run(); });
    }
}

UrlSession::Impl::~Impl() {
    state->closing = true;
    // At the end of the process nobody runs the main queue any more: release a completion
    // that waits for it, so the session's queue can stop.
    if (processWide) MainLoop::shared().shutdown();
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    if (multi) curl_multi_wakeup(multi);
    if (io.joinable()) io.join();
    // The completions still queued are skipped (closing) and their activities end. One that
    // waits in sync for another queue (the main one, which may be this very thread) is let go.
    queue.reset();
    incoming.clear();
    handles.clear();
    if (multi) curl_multi_cleanup(multi);
    if (share) curl_share_cleanup(share);  // after every handle that used it
}

void UrlSession::Impl::submit(std::unique_ptr<Exchange> exchange) {
    {
        std::lock_guard lock(mutex);
        if (stopping) return;  // the exchange and its activity end here
        if (multi) incoming.push_back(std::move(exchange));
    }
    if (!exchange) {
        curl_multi_wakeup(multi);
        return;
    }
    UrlResult failed;
    failed.error = "libcurl unavailable";
    deliver(*exchange, std::move(failed));
}

void UrlSession::Impl::deliver(Exchange& exchange, UrlResult result) {
    if (!result.response) trace("url session: no response: " + result.error);
    queue->async(
        Delivery(std::move(exchange.completion), std::move(result), std::move(exchange.lease)));
}

// Sleeps until a socket is ready, libcurl has a timer due, an exchange may have gone idle
// for its limit, a service closes an idle connection, or curl_multi_wakeup (a new exchange,
// the end of the session). With nothing in flight the thread wakes for nothing else. Completions
// run on the session's queue, so nothing holds up this thread but libcurl.
void UrlSession::Impl::run() {
    pthread_setname_np(pthread_self(), "url-session-io");  // for diagnostics only
    while (admitIncoming()) {
        // No request goes out on a connection the service has finished with: libcurl picks
        // connections only while it performs, for new transfers and for redirects.
        connections.sweep();
        int active = 0;
        curl_multi_perform(multi, &active);
        collectFinished();
        // The idle connections are watched too: a service that closes one wakes the thread
        // once, and the sweep notes how long the service kept it.
        auto& watched = connections.watched();
        curl_multi_poll(multi, watched.data(), static_cast<unsigned>(watched.size()),
                        pollTimeoutMs(), nullptr);
    }
    for (auto& [easy, exchange] : running) curl_multi_remove_handle(multi, easy);
    running.clear();
}

// The idle limit is checked when libcurl reports progress, which it does whenever it runs a
// transfer: wake for the earliest moment an exchange may have gone quiet for its limit.
int UrlSession::Impl::pollTimeoutMs() const {
    if (running.empty()) return INT_MAX;
    auto earliest = std::chrono::steady_clock::time_point::max();
    for (const auto& [easy, exchange] : running)
        earliest = std::min(earliest, exchange->transfer.idleDeadline());
    if (earliest == std::chrono::steady_clock::time_point::max()) return INT_MAX;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(earliest - state->clock->now());
    return static_cast<int>(
        std::clamp<std::chrono::milliseconds::rep>(wait.count() + 1, 0, INT_MAX));
}

// Hands newly submitted exchanges to libcurl; false once the session stops.
bool UrlSession::Impl::admitIncoming() {
    std::vector<std::unique_ptr<Exchange>> admitted;
    {
        std::lock_guard lock(mutex);
        if (stopping) return false;
        admitted.swap(incoming);
    }
    for (auto& exchange : admitted) {
        CURL* easy = exchange->transfer.handle();
        // Joined here, on the only thread that uses the share.
        if (share) curl_easy_setopt(easy, CURLOPT_SHARE, share);
        if (CURLMcode code = curl_multi_add_handle(multi, easy); code != CURLM_OK) {
            UrlResult failed;
            failed.error = curl_multi_strerror(code);
            deliver(*exchange, std::move(failed));
            continue;
        }
        exchange->transfer.started();
        running.emplace(easy, std::move(exchange));
    }
    return true;
}

void UrlSession::Impl::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        auto node = running.extract(easy);
        if (node.empty()) {
            curl_multi_remove_handle(multi, easy);
            continue;
        }
        Exchange& exchange = *node.mapped();
        // Finished while the handle still knows the connection it leaves in the cache.
        UrlResult result = exchange.transfer.finish(code);
        curl_multi_remove_handle(multi, easy);  // the connection stays in the multi's cache
        deliver(exchange, std::move(result));
    }
}

// ---------------------------------------------------------------------------

UrlSession::UrlSession(Config config) : UrlSession(std::move(config), false) {}

UrlSession::UrlSession(Config config, bool processWide)
    : impl_(std::make_unique<Impl>(std::move(config), processWide)) {}

UrlSession::~UrlSession() = default;

UrlSession& UrlSession::shared() {
    static UrlSession session(
        [] {
            Config config;
            if (const char* file = std::getenv("MEMBER_APP_CA_FILE")) config.extraCaFile = file;
            return config;
        }(),
        true);
    return session;
}

std::string UrlSession::extraCaProblem(const std::string& pemFile) {
    return ExtraCertificates::problemWith(pemFile);
}

void UrlSession::dataTask(UrlRequest request, Completion completion) {
    auto lease = std::make_shared<ActivityLease>(impl_->state);
    auto rules = impl_->state->rules();
    rules.handles = &impl_->handles;
    rules.connections = &impl_->connections;
    auto exchange = std::make_unique<Exchange>(std::move(request), rules, std::move(completion),
                                               std::move(lease));
    if (!exchange->transfer.ready()) {
        impl_->deliver(*exchange, exchange->transfer.setupFailure());
        return;
    }
    impl_->submit(std::move(exchange));
}

void UrlSession::readWhole(const std::string& url, Completion completion) {
    UrlRequest request;
    request.url = url;
    request.method = "GET";
    dataTask(std::move(request), std::move(completion));
}

Queue& UrlSession::queue() {
    return *impl_->queue;
}

int UrlSession::inFlight() const {
    return impl_->state->inFlight.load();
}

}  // namespace platform
