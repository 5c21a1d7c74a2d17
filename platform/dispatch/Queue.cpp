#include "platform/dispatch/Queue.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>

#include "platform/dispatch/MainLoop.h"

namespace platform {

// A sync's waiter and its block: the waiter is released when the last copy of the block is
// destroyed (after it ran, or when a queue that shut down dropped it unrun), or when the
// serial queue it waits for is being destroyed and the block has not begun.
class SyncWait {
  public:
    // The block may run; false once the waiter was let go without it.
    bool begin() {
        std::lock_guard lock(mutex_);
        started_ = !finished_;
        return started_;
    }
    void finish() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        done_.notify_all();
    }
    // Lets the waiter go unless its block has begun; the block then never runs.
    void abandon() {
        std::lock_guard lock(mutex_);
        if (started_) return;
        finished_ = true;
        done_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return finished_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool started_ = false;
    bool finished_ = false;
};

namespace {

thread_local SerialQueue* runningQueue = nullptr;

class SyncGuard {
  public:
    explicit SyncGuard(std::shared_ptr<SyncWait> wait) : wait_(std::move(wait)) {}
    ~SyncGuard() { wait_->finish(); }
    SyncGuard(const SyncGuard&) = delete;
    SyncGuard& operator=(const SyncGuard&) = delete;
    SyncWait& wait() { return *wait_; }

  private:
    std::shared_ptr<SyncWait> wait_;
};

}  // namespace

void Queue::sync(Task task) {
    if (isCurrent()) {
        task();
        return;
    }
    auto wait = std::make_shared<SyncWait>();
    SerialQueue* const waiter = SerialQueue::current();
    if (waiter && !waiter->beginWait(wait)) return;
    {
        auto guard = std::make_shared<SyncGuard>(wait);
        asyncReleasing([guard = std::move(guard), task = std::move(task)] {
            if (guard->wait().begin()) task();
        });
    }
    wait->wait();
    if (waiter) waiter->endWait();
}

std::thread startBackgroundThread(std::function<void()> body) {
    sigset_t outside;
    sigfillset(&outside);
    // A fault belongs to the thread that made it; blocked, it would end the process without
    // the sanitizers' report. abort() unblocks its own signal.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&outside, fault);
    // The new thread starts with the mask of the one that makes it.
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &outside, &before);
    std::thread thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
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
    : label_(std::move(label)), thread_(startBackgroundThread([this] { run(); })) {}

SerialQueue::~SerialQueue() {
    std::shared_ptr<SyncWait> waiting;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting = waiting_;
    }
    if (waiting) waiting->abandon();
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

SerialQueue* SerialQueue::current() {
    return runningQueue;
}

bool SerialQueue::beginWait(std::shared_ptr<SyncWait> wait) {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    waiting_ = std::move(wait);
    return true;
}

void SerialQueue::endWait() {
    std::lock_guard lock(mutex_);
    waiting_.reset();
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
    runningQueue = this;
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

ConcurrentQueue::ConcurrentQueue(unsigned threads, bool countsAsActivity)
    : countsAsActivity_(countsAsActivity) {
    for (unsigned i = 0; i < threads; ++i)
        threads_.push_back(startBackgroundThread([this] { run(); }));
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
