#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

using Task = std::function<void()>;

class SyncWaitHost;

// A queue of blocks. The main queue is run by the MainLoop on the main thread; serial
// queues own one thread; the global queue is a small pool. A block sent to the global queue
// counts as the main loop's background activity from the moment it is sent until it returns,
// so whatever it posts to the main queue is seen before the program looks quiescent.
class Queue {
  public:
    virtual ~Queue() = default;

    virtual void async(Task task) = 0;
    // Runs the block and waits for it. On the queue's own thread the block runs at once
    // instead of dead-locking. Returns without running it when the queue has shut down.
    void sync(Task task);
    // True when the calling thread is the one this queue runs its blocks on.
    virtual bool isCurrent() const = 0;

    static Queue& main();
    static Queue& global();

  protected:
    // Queues a block that must release its waiter whether it runs or is dropped.
    virtual void asyncReleasing(Task task) { async(std::move(task)); }
};

// One thread, blocks run one at a time in order.
class SerialQueue final : public Queue {
  public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task task) override;
    bool isCurrent() const override;
    const std::string& label() const { return label_; }

  private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

// A thread that runs a queue's blocks between work of its own, and keeps that work going
// while one of the blocks waits in sync for another queue.
class SyncWaitHost {
  public:
    virtual ~SyncWaitHost() = default;
    // On the host thread, inside a block: does the host's own work until `released()`.
    virtual void keepWorkingUntil(const std::function<bool()>& released) = 0;
    // Any thread: `released()` may have changed.
    virtual void wakeWaiter() = 0;
};

// A serial queue with no thread of its own: the thread that hosts it (adoptCurrentThread)
// runs its blocks, one at a time in the order they were queued, whenever it calls drain()
// between its own work. `wake`, called on the thread that queues a block, tells the host
// that there is something to run. A block that waits in sync for another queue lets
// `waitHost` (if any) keep the host's own work going meanwhile.
class DrainedQueue final : public Queue {
  public:
    DrainedQueue(std::string label, std::function<void()> wake, SyncWaitHost* waitHost = nullptr);
    // Blocks still queued are dropped unrun.
    ~DrainedQueue() override;
    DrainedQueue(const DrainedQueue&) = delete;
    DrainedQueue& operator=(const DrainedQueue&) = delete;

    void async(Task task) override;
    bool isCurrent() const override;
    const std::string& label() const { return label_; }

    // Makes the calling thread the host, before it drains the queue.
    void adoptCurrentThread() { host_.store(std::this_thread::get_id()); }
    // On the host thread: runs the blocks queued so far and those they queue; returns the
    // number run.
    std::size_t drain();
    bool hasQueued() const;
    // Refuses further blocks and drops those queued (releasing any thread waiting in sync).
    void close();

  private:
    std::string label_;
    std::function<void()> wake_;
    SyncWaitHost* const waitHost_;
    mutable std::mutex mutex_;
    std::deque<Task> tasks_;
    bool closed_ = false;
    std::atomic<std::thread::id> host_{};
};

// A fixed pool of threads; blocks may run side by side.
class ConcurrentQueue final : public Queue {
  public:
    // With countsAsActivity, each block holds an activity of the main loop until it returns.
    explicit ConcurrentQueue(unsigned threads, bool countsAsActivity = false);
    ~ConcurrentQueue() override;
    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    void async(Task task) override;
    bool isCurrent() const override;

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    bool countsAsActivity_ = false;
    std::vector<std::thread> threads_;
};

// Shorthands in the platform's spirit.
inline void async(Queue& queue, Task task) {
    queue.async(std::move(task));
}
inline void sync(Queue& queue, Task task) {
    queue.sync(std::move(task));
}

}  // namespace platform
