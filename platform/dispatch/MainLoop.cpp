#include "platform/dispatch/MainLoop.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

namespace platform {

namespace {

// Without a wake descriptor nothing can interrupt a sleep: it is cut into short ones.
constexpr auto sleepWithoutWakeDescriptor = std::chrono::milliseconds(20);
// How long an ending program waits quietly before it says why it has not ended yet.
constexpr auto slowWait = std::chrono::seconds(1);

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

}  // namespace

MainLoop::MainLoop() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MainLoop& MainLoop::shared() {
    static MainLoop* loop = new MainLoop();  // lives as long as any thread may post to it
    return *loop;
}

void MainLoop::notify() {
    // Sequentially consistent with a sleeper's count and its look at announced_ (sleepLocked):
    // either it sees this change, or this sees it asleep and wakes it.
    announced_.fetch_add(1);
    if (sleepers_.load() > 0 && wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        // A full counter (never reached) would already wake the sleeper.
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
}

std::uint64_t MainLoop::announced() const {
    return announced_.load();
}

void MainLoop::sleepLocked(std::unique_lock<std::mutex>& lock, std::uint64_t seen,
                           std::optional<TimePoint> until, int input) {
    if (announced_ != seen) return;
    // Nothing below needs the lock: announcing takes none.
    lock.unlock();
    struct Relock {
        std::unique_lock<std::mutex>& lock;
        ~Relock() { lock.lock(); }
    } relock{lock};
    if (wakeFd_ < 0) {
        const auto cap = SteadyClock::now() + sleepWithoutWakeDescriptor;
        until = until ? std::min(*until, cap) : cap;
    }
    ++sleepers_;
    // A change announced just before this loop counted itself asleep.
    if (announced_.load() != seen) {
        --sleepers_;
        return;
    }
    // A negative descriptor is skipped.
    pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}, {input, POLLIN, 0}};
    timespec timeout{};
    if (until) {
        const auto left = std::max(Duration::zero(), *until - SteadyClock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timeout.tv_sec = static_cast<time_t>(seconds.count());
        timeout.tv_nsec = static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
    }
    // A signal that has a handler ends the sleep early (EINTR); an ending signal is read below.
    if (::ppoll(fds, 3, until ? &timeout : nullptr, nullptr) > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto drained = ::read(wakeFd_, &count, sizeof count);
    }
    --sleepers_;
}

void MainLoop::endOnSignals() {
    if (signalFd_ >= 0) return;
    sigset_t taken;
    sigemptyset(&taken);
    auto take = [&taken](int signal) {
        struct sigaction inherited {};
        // Ignored by the starter (nohup, a script's background job): left as it is. Blocked,
        // even an ignored signal would wait to be read.
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            return;
        sigaddset(&taken, signal);
    };
    for (int signal : endingSignals) take(signal);
    take(SIGWINCH);
    // Blocked only once they can be read: otherwise they keep their default action.
    signalFd_ = ::signalfd(-1, &taken, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd_ >= 0) pthread_sigmask(SIG_BLOCK, &taken, nullptr);
}

bool MainLoop::takeEndingSignals() {
    if (signalFd_ < 0 || !isCurrent()) return endingSignal_.load() != 0;
    signalfd_siginfo info{};
    while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int signal = static_cast<int>(info.ssi_signo);
        if (signal == SIGWINCH) {
            sizeChanged_ = true;
            notify();  // a wait that looks at the size looks again
            continue;
        }
        if (isSecondWord(signal)) endAtOnce(signal);
        int none = 0;
        endingSignal_.compare_exchange_strong(none, signal);
    }
    return endingSignal_.load() != 0;
}

bool MainLoop::isSecondWord(int signal) const {
    const int first = endingSignal_.load();
    // A terminal that closes ends the input and hangs up more than once: the shell passes its
    // hang-up on (and a terminate to a job it saw stopped), and the system sends one as the
    // shell goes, never an interrupt. After a hang-up only an interrupt ends the program at
    // once (a member still there, or whoever sent the hang-up), and a hang-up does only after
    // the member's interrupt or terminate.
    if (first == SIGHUP) return signal == SIGINT;
    if (signal == SIGHUP) return first == SIGINT || first == SIGTERM;
    return signal != SIGPIPE && ending();
}

int MainLoop::endingSignal() {
    takeEndingSignals();
    return endingSignal_.load();
}

void MainLoop::endingBegins() {
    endingBegun_.store(true);
}

void MainLoop::endAtOnce(int signal) {
    if (terminalHolder_) terminalHolder_(TerminalStep::givingBack);
    endBy(signal);
}

bool MainLoop::endingSignalPending() {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    for (int signal : endingSignals)
        if (sigismember(&pending, signal) == 1) return true;
    return false;
}

void MainLoop::endBy(int signal) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, signal);
    pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);  // delivered here
    std::_Exit(128 + signal);
}

void MainLoop::waitUntil(const std::function<bool()>& done, std::string_view slowNote) {
    const auto sayAt = SteadyClock::now() + slowWait;
    const TerminalHolder holder = terminalHolder_;
    if (holder) holder(TerminalStep::waiting);
    for (;;) {
        // Taken before `done` is read: a wake() after it keeps the loop from sleeping.
        const std::uint64_t seen = announced();
        if (done()) break;
        takeEndingSignals();
        std::optional<TimePoint> until;
        if (ending() && !slowNoteSaid_) {
            if (SteadyClock::now() < sayAt) {
                until = sayAt;
            } else {
                slowNoteSaid_ = true;
                if (terminalHolder_) terminalHolder_(TerminalStep::givingBack);
                const std::string line = std::string(slowNote) + "\n";
                [[maybe_unused]] const auto written =
                    ::write(STDERR_FILENO, line.data(), line.size());
                continue;
            }
        }
        std::unique_lock lock(mutex_);
        sleepLocked(lock, seen, until, -1);
    }
    if (holder) holder(TerminalStep::reading);
}

bool MainLoop::waitToWrite(int fd) {
    for (;;) {
        // Ending, the program writes only what need not wait.
        const bool ending = takeEndingSignals();
        // A negative descriptor is skipped. A write that would fail (a closed pipe, an error)
        // is ready too: the write says why.
        pollfd fds[2] = {{fd, POLLOUT, 0}, {signalFd_, POLLIN, 0}};
        if (::poll(fds, 2, ending ? 0 : -1) < 0 && errno != EINTR) return true;
        if (fds[0].revents != 0) return true;
        if (ending) return false;
    }
}

void MainLoop::wake() {
    notify();
}

void MainLoop::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;  // the block (and any waiter's guard) is dropped here
        tasks_.push_back(std::move(task));
    }
    notify();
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
    ran_.fetch_add(1, std::memory_order_relaxed);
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
    ran_.fetch_add(1, std::memory_order_relaxed);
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
        const std::uint64_t seen = announced();
        runUntilIdle();
        if (takeEndingSignals()) return;
        std::unique_lock lock(mutex_);
        if (stopRequested_) {
            stopRequested_ = false;
            return;
        }
        if (!tasks_.empty()) continue;
        std::optional<TimePoint> until;
        // Timers run on the steady clock when the clock is the system's.
        if (!timers_.empty() && !clock_->isManual()) until = timers_.begin()->first;
        sleepLocked(lock, seen, until, -1);
    }
}

void MainLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    notify();
}

bool MainLoop::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                        int input) {
    adoptCurrentThread();
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        // Taken before the condition is read: whatever changes it afterwards and announces
        // itself keeps the loop from sleeping.
        const std::uint64_t seen = announced();
        runUntilIdle();
        if (condition()) return true;
        if (takeEndingSignals()) return false;
        std::unique_lock lock(mutex_);
        if (SteadyClock::now() >= deadline) return false;
        if (!tasks_.empty()) continue;
        auto wakeAt = deadline;
        if (!timers_.empty() && !clock_->isManual())
            wakeAt = std::min(wakeAt, timers_.begin()->first);
        sleepLocked(lock, seen, wakeAt, input);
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
    notify();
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
    ending_.fetch_add(1);
    activity_.fetch_sub(1);
    notify();
    ending_.fetch_sub(1);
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
    notify();
    // Destroying the blocks here releases any thread blocked in sync.
}

void MainLoop::reset() {
    // An activity ended by the previous case's thread announces itself within moments; its
    // announcement must not wake the next case's loop.
    while (ending_.load() > 0) std::this_thread::yield();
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
    // A wake-up announced before the reset is not one for after it.
    if (wakeFd_ >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto drained = ::read(wakeFd_, &count, sizeof count);
    }
    mainThread_.store(std::thread::id{});
}

}  // namespace platform
