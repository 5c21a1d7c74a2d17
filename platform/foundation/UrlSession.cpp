#include "platform/foundation/UrlSession.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Spin.h"
#include "platform/foundation/CurlTransfer.h"
#include "platform/foundation/ExtraCertificates.h"
#include "platform/foundation/IdleConnections.h"
#include "platform/foundation/Trace.h"

namespace platform {

namespace {

// Idle connections kept for reuse: enough for an item's pictures read side by side over
// HTTP/1.1, so that opening the item again opens no connection.
constexpr long kCachedConnections = 16;

// How long the I/O thread looks out for a new request after running completions, before it
// sleeps: the one who handled a reply often sends the next request at once.
constexpr auto kFollowUpWatch = std::chrono::microseconds(50);

// How long the main thread looks out for a reply after sending its request, before it sleeps.
constexpr auto kReplyWatch = std::chrono::microseconds(200);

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
    explicit SessionState(const UrlSession::Config& c) : config(c), certificates(c.extraCaFile) {}

    CurlTransfer::Rules rules() const {
        return {config.maxBodyBytes, &certificates, config.idleLimit};
    }

    const UrlSession::Config config;
    const ExtraCertificates certificates;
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

struct UrlSession::Impl final : SyncWaitHost {
    Impl(Config config, bool processWide);
    ~Impl() override;

    void submit(std::unique_ptr<Exchange> exchange);
    void deliver(Exchange& exchange, UrlResult result);
    // Any thread: the I/O thread has something new to look at.
    void wake();

    // The I/O thread.
    void run();
    bool admitIncoming();
    void collectFinished();
    bool runCompletions();
    void waitForWork();
    // SyncWaitHost: a completion waiting in sync (a hand-over to the main queue).
    void keepWorkingUntil(const std::function<bool()>& released) override;
    void wakeWaiter() override { wake(); }
    int pollTimeoutMs() const;

    const std::shared_ptr<SessionState> state;
    const bool processWide;
    CURLM* multi = nullptr;
    // TLS sessions resumed on the session's later connections. Used by the I/O thread only,
    // so it needs no locks.
    CURLSH* share = nullptr;
    CurlHandles handles;
    // The connections waiting in the multi's cache between exchanges. I/O thread only.
    IdleConnections connections;

    std::mutex mutex;
    std::condition_variable wakeWithoutCurl;
    std::vector<std::unique_ptr<Exchange>> incoming;
    bool stopping = false;
    std::atomic<std::uint64_t> wakes{0};  // calls of wake() so far
    // True while the I/O thread looks out for wakes without sleeping: it needs no signal.
    std::atomic<bool> watching{false};

    // The session's serial queue, run by the I/O thread.
    DrainedQueue queue{"url-session", [this] { wake(); }, this};
    std::map<CURL*, std::unique_ptr<Exchange>> running;  // I/O thread only
    // Finished, their completions queued. Let go once the next request has gone out, or
    // before the thread sleeps: neither on the way from a reply to its completion nor while
    // the thread that handles the reply makes its next request (their memory is that
    // thread's, and freeing it meanwhile makes both wait on the allocator's lock). I/O
    // thread only.
    std::vector<std::unique_ptr<Exchange>> ended;
    // A request went out since the main loop was last told that news is due. I/O thread only.
    bool replyAwaited = false;
    // Time spent keeping the transfers going while the completions now running waited in
    // sync. I/O thread only.
    std::chrono::steady_clock::duration attended{};
    std::thread io;
};

UrlSession::Impl::Impl(Config config, bool wide)
    : state(std::make_shared<SessionState>(config)), processWide(wide) {
    initialiseCurlOnce();
    multi = curl_multi_init();
    share = curl_share_init();
    if (share) curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    if (multi) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kCachedConnections);
    io = std::thread([this] { run(); });
}

UrlSession::Impl::~Impl() {
    state->closing = true;
    // At the end of the process nobody runs the main queue any more: release a completion
    // that waits for it, so the I/O thread can stop.
    if (processWide) MainLoop::shared().shutdown();
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake();
    if (io.joinable()) io.join();
    // The completions still queued are dropped, and their activities end.
    queue.close();
    incoming.clear();
    handles.clear();
    if (multi) curl_multi_cleanup(multi);
    if (share) curl_share_cleanup(share);  // after every handle that used it
}

void UrlSession::Impl::wake() {
    wakes.fetch_add(1);
    // Sequentially consistent with the I/O thread's end of watching: either it sees this
    // wake, or this sees that it stopped watching.
    if (watching.load()) return;
    if (multi) {
        curl_multi_wakeup(multi);
    } else {
        std::lock_guard lock(mutex);
        wakeWithoutCurl.notify_one();
    }
}

void UrlSession::Impl::submit(std::unique_ptr<Exchange> exchange) {
    {
        std::lock_guard lock(mutex);
        if (stopping) return;  // the exchange and its activity end here
        if (multi) incoming.push_back(std::move(exchange));
    }
    if (!exchange) {
        wake();
        return;
    }
    UrlResult failed;
    failed.error = "libcurl unavailable";
    deliver(*exchange, std::move(failed));
}

void UrlSession::Impl::deliver(Exchange& exchange, UrlResult result) {
    if (!result.response) trace("url session: no response: " + result.error);
    queue.async(
        Delivery(std::move(exchange.completion), std::move(result), std::move(exchange.lease)));
}

// Completions run on this thread between rounds of transfers, one at a time in the order the
// exchanges finished: from a reply to its completion no other thread has to be woken. While a
// completion works the other transfers wait (while it waits in sync they go on, see
// keepWorkingUntil): what arrives for them meanwhile stays in their sockets, and libcurl reads
// it before their idle limits are looked at again; a new exchange's limit counts from when it
// is admitted.
void UrlSession::Impl::run() {
    pthread_setname_np(pthread_self(), "url-session-io");  // for diagnostics only
    queue.adoptCurrentThread();
    while (admitIncoming()) {
        if (multi) {
            int active = 0;
            curl_multi_perform(multi, &active);
            ended.clear();
            collectFinished();
        }
        if (runCompletions()) continue;  // a new request, or a block, came meanwhile
        ended.clear();
        waitForWork();
    }
    for (auto& [easy, exchange] : running) curl_multi_remove_handle(multi, easy);
    running.clear();
    ended.clear();
}

// Runs the blocks queued; returns whether something new came for this thread meanwhile.
bool UrlSession::Impl::runCompletions() {
    // Taken first: a request sent while a completion runs counts as news below.
    const std::uint64_t seen = wakes.load();
    const auto began = std::chrono::steady_clock::now();
    attended = {};
    if (queue.drain() == 0) return false;
    // While the completions worked nobody read for the other transfers: that time does not
    // count against their idle limits (what came meanwhile waits in their sockets).
    const auto away = std::chrono::steady_clock::now() - began - attended;
    for (auto& [easy, exchange] : running) exchange->transfer.excuse(away);
    // Whoever handled the reply may send the next request at once: look out for it a moment
    // before sleeping.
    watching = true;
    spinUntil([&] { return wakes.load() != seen; }, kFollowUpWatch);
    watching = false;
    return wakes.load() != seen;
}

// Sleeps until a socket is ready, libcurl has a timer due, an exchange may have gone idle
// for its limit, or wake() (a new exchange, a queued block, the end of the session). With
// nothing in flight the thread does not wake at all.
void UrlSession::Impl::waitForWork() {
    if (multi) {
        int ready = 0;  // sockets with news, the wake-up aside
        curl_multi_poll(multi, nullptr, 0, pollTimeoutMs(), &ready);
        // The first news on the sockets after a request went out is most often its whole
        // reply, whose completion goes to the main queue: the main loop wakes while this
        // thread reads it and runs the completion, rather than after. Once per request sent.
        if (ready > 0 && replyAwaited) {
            replyAwaited = false;
            MainLoop::shared().expectNews();
        }
        return;
    }
    std::unique_lock lock(mutex);
    wakeWithoutCurl.wait(lock, [&] { return stopping || queue.hasQueued(); });
}

// While a completion waits for another queue (a synchronous hand-over waits for the main
// thread), the transfers go on: a request sent meanwhile goes out, and replies are read. Their
// completions wait in the queue until this one has returned.
void UrlSession::Impl::keepWorkingUntil(const std::function<bool()>& released) {
    if (!multi) return;
    struct Attending {
        std::chrono::steady_clock::duration& total;
        const std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
        ~Attending() { total += std::chrono::steady_clock::now() - began; }
    } attending{attended};
    while (!released()) {
        if (!admitIncoming()) return;  // stopping: the waiter waits as any other
        int active = 0;
        curl_multi_perform(multi, &active);
        collectFinished();
        if (released()) return;
        waitForWork();
    }
}

// The idle limit is checked when libcurl reports progress, which it does whenever it runs a
// transfer: wake for the earliest moment an exchange may have gone quiet for its limit.
int UrlSession::Impl::pollTimeoutMs() const {
    if (running.empty()) return INT_MAX;
    auto earliest = std::chrono::steady_clock::time_point::max();
    for (const auto& [easy, exchange] : running)
        earliest = std::min(earliest, exchange->transfer.idleDeadline());
    if (earliest == std::chrono::steady_clock::time_point::max()) return INT_MAX;
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(earliest - std::chrono::steady_clock::now());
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
    // No request goes out on a connection the service has finished with.
    if (!admitted.empty()) connections.sweep();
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
        replyAwaited = true;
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
        ended.push_back(std::move(node.mapped()));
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
    // The main thread, about to wait for this reply, looks out for it a moment before it
    // sleeps: on a near service the reply is back before waking a sleeping thread would be.
    if (auto& loop = MainLoop::shared(); loop.isCurrent()) loop.expectNewsWithin(kReplyWatch);
    impl_->submit(std::move(exchange));
}

void UrlSession::readWhole(const std::string& url, Completion completion) {
    UrlRequest request;
    request.url = url;
    request.method = "GET";
    dataTask(std::move(request), std::move(completion));
}

Queue& UrlSession::queue() {
    return impl_->queue;
}

int UrlSession::inFlight() const {
    return impl_->state->inFlight.load();
}

}  // namespace platform
