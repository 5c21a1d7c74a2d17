#pragma once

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

class SyncWait;

// A queue of blocks. The main queue is run by the MainLoop on the main thread; serial
// queues own one thread; the global queue is a small pool. A block sent to the global queue
// counts as the main loop's background activity from the moment it is sent until it returns,
// so whatever it posts to the main queue is seen before the program looks quiescent.
class Queue {
  public:
    virtual ~Queue() = default;

    virtual void async(Task task) = 0;
    // Runs the block and waits for it. On the queue's own thread the block runs at once
    // instead of dead-locking. Returns without running it when the queue has shut down, or
    // when the serial queue whose block calls it is being destroyed.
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
    // Runs the blocks still queued, then ends the thread. A block of this queue that waits in
    // sync for another queue is let go without waiting, its block there never run: the thread
    // destroying this queue may be the one that would run it. So is every later sync of
    // this queue's blocks.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task task) override;
    bool isCurrent() const override;
    const std::string& label() const { return label_; }

  private:
    friend class Queue;
    // The serial queue whose block the calling thread runs; nullptr on other threads.
    static SerialQueue* current();
    void run();
    // A block of this queue starts waiting in sync; false when the queue is being destroyed.
    bool beginWait(std::shared_ptr<SyncWait> wait);
    void endWait();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::shared_ptr<SyncWait> waiting_;  // the sync one of its blocks waits in, if any
    std::thread thread_;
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

// A thread for background work. Every signal that comes from outside the process is blocked
// in it, so that all of them reach the main thread, which handles them: under the thread
// sanitizer, a signal left to a worker asleep on a condition waits there until it wakes, which
// may be never. Faults of the thread's own (a bad access, an abort) still reach it.
std::thread startBackgroundThread(std::function<void()> body);

// Shorthands in the platform's spirit.
inline void async(Queue& queue, Task task) {
    queue.async(std::move(task));
}
inline void sync(Queue& queue, Task task) {
    queue.sync(std::move(task));
}

}  // namespace platform
