#include "platform/dispatch/MainLoop.h"

#include <cassert>

namespace platform {

MainLoop& MainLoop::shared() {
    static MainLoop* loop = new MainLoop();  // lives as long as any thread may post to it
    return *loop;
}

void MainLoop::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;  // the block (and any waiter's guard) is dropped here
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

bool MainLoop::isCurrent() const {
    return mainThread_.load() == std::this_thread::get_id();
}

void MainLoop::adoptCurrentThread() {
    mainThread_.store(std::this_thread::get_id());
}

bool MainLoop::hasQueuedTasks() const {
    std::lock_guard lock(mutex_);
    return !tasks_.empty();
}

bool MainLoop::runOneTask() {
    Task task;
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    task();
    return true;
}

bool MainLoop::fireOneDueTimer(TimePoint now) {
    Task task;
    {
        std::lock_guard lock(mutex_);
        if (timers_.empty() || timers_.begin()->first > now) return false;
        auto node = timers_.extract(timers_.begin());
        TimerEntry& entry = node.mapped();
        task = entry.task;
        if (entry.repeat) {
            TimePoint next = node.key() + *entry.repeat;
            node.key() = next;
            timers_.insert(std::move(node));
        }
    }
    task();
    return true;
}

std::size_t MainLoop::runUntilIdle() {
    adoptCurrentThread();
    std::size_t ran = 0;
    for (;;) {
        if (runOneTask()) {
            ++ran;
            continue;
        }
        if (fireOneDueTimer(now())) {
            ++ran;
            continue;
        }
        return ran;
    }
}

void MainLoop::run() {
    adoptCurrentThread();
    for (;;) {
        runUntilIdle();
        std::unique_lock lock(mutex_);
        if (stopRequested_) {
            stopRequested_ = false;
            return;
        }
        if (!tasks_.empty()) continue;
        if (!timers_.empty() && !clock_->isManual()) {
            // Timers run on the steady clock when the clock is the system's.
            wake_.wait_until(lock, timers_.begin()->first);
        } else {
            wake_.wait(lock);
        }
    }
}

void MainLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

bool MainLoop::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    adoptCurrentThread();
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        runUntilIdle();
        if (condition()) return true;
        std::unique_lock lock(mutex_);
        if (SteadyClock::now() >= deadline) return false;
        if (!tasks_.empty()) continue;
        auto wakeAt = deadline;
        if (!timers_.empty() && !clock_->isManual())
            wakeAt = std::min(wakeAt, timers_.begin()->first);
        // Background work finishes by posting here or by ending an activity; both notify.
        wake_.wait_until(lock,
                         std::min(wakeAt, SteadyClock::now() + std::chrono::milliseconds(20)));
    }
}

bool MainLoop::runUntilQuiescent(std::chrono::milliseconds limit) {
    return runUntil([this] { return isQuiescent(); }, limit);
}

TimerId MainLoop::schedule(Duration delay, Task task, std::optional<Duration> repeat) {
    TimerId id;
    {
        std::lock_guard lock(mutex_);
        id = nextTimerId_++;
        if (closed_) return id;
        timers_.emplace(clock_->now() + delay, TimerEntry{id, std::move(task), repeat});
    }
    wake_.notify_all();
    return id;
}

void MainLoop::cancel(TimerId id) {
    std::map<TimePoint, TimerEntry>::node_type dropped;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.id == id) {
            dropped = timers_.extract(it);
            return;
        }
    }
}

std::size_t MainLoop::pendingTimers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

std::optional<TimePoint> MainLoop::nextTimerDue() const {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first;
}

void MainLoop::setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

std::shared_ptr<Clock> MainLoop::clock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

TimePoint MainLoop::now() const {
    return clock()->now();
}

void MainLoop::advance(Duration by) {
    auto manual = std::dynamic_pointer_cast<ManualClock>(clock());
    assert(manual && "advance needs a manual clock");
    if (!manual) return;
    const TimePoint target = manual->now() + by;
    runUntilIdle();
    for (;;) {
        auto due = nextTimerDue();
        if (!due || *due > target) break;
        if (*due > manual->now()) manual->set(*due);
        runUntilIdle();
    }
    manual->set(target);
    runUntilIdle();
}

void MainLoop::beginActivity() {
    activity_.fetch_add(1);
}

void MainLoop::endActivity() {
    activity_.fetch_sub(1);
    std::lock_guard lock(mutex_);
    wake_.notify_all();
}

void MainLoop::shutdown() {
    std::deque<Task> dropped;
    std::multimap<TimePoint, TimerEntry> droppedTimers;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        stopRequested_ = true;
        dropped.swap(tasks_);
        droppedTimers.swap(timers_);
    }
    wake_.notify_all();
    // Destroying the blocks here releases any thread blocked in sync.
}

void MainLoop::reset() {
    std::deque<Task> dropped;
    std::multimap<TimePoint, TimerEntry> droppedTimers;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(tasks_);
        droppedTimers.swap(timers_);
        closed_ = false;
        stopRequested_ = false;
        clock_ = std::make_shared<SystemClock>();
    }
    mainThread_.store(std::thread::id{});
}

}  // namespace platform
