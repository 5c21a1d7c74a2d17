#include "platform/dispatch/Queue.h"

#include <algorithm>

#include "platform/dispatch/MainLoop.h"

namespace platform {

namespace {

// Signals its waiter when the last copy of the block is destroyed: after the block ran,
// or when a queue that shut down dropped it unrun.
struct SyncRelease {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    SyncWaitHost* host = nullptr;  // the waiter's, when it keeps its own work going

    void finish() {
        std::lock_guard lock(mutex);
        finished = true;
        // Under the lock: the waiter, and so its host, cannot go before this returns.
        if (host) host->wakeWaiter();
        done.notify_all();
    }
    bool isFinished() {
        std::lock_guard lock(mutex);
        return finished;
    }
};

// The host whose queue the calling thread is running a block of.
thread_local SyncWaitHost* currentWaitHost = nullptr;

class SyncGuard {
  public:
    explicit SyncGuard(std::shared_ptr<SyncRelease> state) : state_(std::move(state)) {}
    ~SyncGuard() { state_->finish(); }
    SyncGuard(const SyncGuard&) = delete;
    SyncGuard& operator=(const SyncGuard&) = delete;

  private:
    std::shared_ptr<SyncRelease> state_;
};

}  // namespace

void Queue::sync(Task task) {
    if (isCurrent()) {
        task();
        return;
    }
    auto state = std::make_shared<SyncRelease>();
    state->host = currentWaitHost;
    {
        auto guard = std::make_shared<SyncGuard>(state);
        asyncReleasing([guard = std::move(guard), task = std::move(task)] { task(); });
    }
    if (state->host) state->host->keepWorkingUntil([&] { return state->isFinished(); });
    std::unique_lock lock(state->mutex);
    state->done.wait(lock, [&] { return state->finished; });
}

Queue& Queue::main() {
    return MainLoop::shared();
}

Queue& Queue::global() {
    static ConcurrentQueue pool(std::clamp(std::thread::hardware_concurrency(), 2u, 4u), true);
    return pool;
}

// ---------------------------------------------------------------------------

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), thread_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == thread_.get_id();
}

void SerialQueue::run() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping, nothing left
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

// ---------------------------------------------------------------------------

DrainedQueue::DrainedQueue(std::string label, std::function<void()> wake, SyncWaitHost* host)
    : label_(std::move(label)), wake_(std::move(wake)), waitHost_(host) {}

DrainedQueue::~DrainedQueue() {
    close();
}

void DrainedQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        tasks_.push_back(std::move(task));
    }
    // The host looks at the queue before it waits again.
    if (!isCurrent()) wake_();
}

bool DrainedQueue::isCurrent() const {
    return host_.load() == std::this_thread::get_id();
}

std::size_t DrainedQueue::drain() {
    std::size_t ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return ran;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        currentWaitHost = waitHost_;
        task();
        currentWaitHost = nullptr;
        ++ran;
    }
}

bool DrainedQueue::hasQueued() const {
    std::lock_guard lock(mutex_);
    return !tasks_.empty();
}

void DrainedQueue::close() {
    std::deque<Task> dropped;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
}

// ---------------------------------------------------------------------------

ConcurrentQueue::ConcurrentQueue(unsigned threads, bool countsAsActivity)
    : countsAsActivity_(countsAsActivity) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

ConcurrentQueue::~ConcurrentQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

void ConcurrentQueue::async(Task task) {
    if (countsAsActivity_) {
        // Taken before the block is queued and released only after it has returned (or was
        // dropped unrun), so there is no moment in which its result is neither counted nor
        // queued on main.
        task = [token = std::make_shared<ActivityToken>(), task = std::move(task)] { task(); };
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

bool ConcurrentQueue::isCurrent() const {
    auto me = std::this_thread::get_id();
    return std::any_of(threads_.begin(), threads_.end(),
                       [&](const std::thread& t) { return t.get_id() == me; });
}

void ConcurrentQueue::run() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace platform
