#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/Queue.h"

namespace platform {

using TimerId = std::uint64_t;

// The main queue and the timers, run on the main thread. The thread that first runs the
// loop (or calls adoptCurrentThread) is the main thread.
//
// Between blocks the loop sleeps until something announces itself: a block queued, a timer
// (of the system clock) falling due, background work ending (endActivity), stop(), wake(),
// a write to wakeDescriptor(), a signal it takes (after endOnSignals), or, for runUntil, its
// input descriptor becoming readable. Nothing wakes it otherwise.
class MainLoop final : public Queue {
  public:
    static MainLoop& shared();

    // Queue
    void async(Task task) override;
    bool isCurrent() const override;

    // Runs until stop(). Sleeps until the next task or the next timer of a system clock.
    void run();
    void stop();
    // Makes the calling thread the main thread without running the loop.
    void adoptCurrentThread();
    bool isMainThread() const { return isCurrent(); }
    // False until a thread has been adopted (and again after reset()).
    bool hasMainThread() const { return mainThread_.load() != std::thread::id{}; }

    // Runs queued blocks and due timers until nothing is left to do now. Returns the number run.
    std::size_t runUntilIdle();
    // Runs blocks as they arrive until the condition holds or the real-time limit passes. The
    // condition is checked again after each wake-up (see above), so it may depend only on
    // what announces itself; `input`, a file descriptor (-1: none), wakes it when readable.
    bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                  int input = -1);
    // Runs until no background work is in flight and no block is queued (timers aside).
    bool runUntilQuiescent(std::chrono::milliseconds limit);

    // Timers on the loop's clock.
    TimerId schedule(Duration delay, Task task, std::optional<Duration> repeat = std::nullopt);
    void cancel(TimerId id);
    std::size_t pendingTimers() const;
    std::optional<TimePoint> nextTimerDue() const;

    void setClock(std::shared_ptr<Clock> clock);
    std::shared_ptr<Clock> clock() const;
    TimePoint now() const;
    // With a manual clock: moves time forward, firing every timer that falls due on the way
    // at its own time, and running the blocks each one queues.
    void advance(Duration by);

    // Wakes the loop so that a runUntil checks its condition again: for a condition that
    // another thread changes without queuing a block or ending an activity. Any thread.
    void wake();
    // A descriptor that wakes the loop when 8 bytes (a count, as for an eventfd) are written
    // to it: async-signal-safe, for signal handlers. -1 when the system gave none (the loop
    // then also wakes every 20 ms).
    int wakeDescriptor() const { return wakeFd_; }
    // The number of blocks and timers run so far on the main thread: what shows the program's
    // state looks again only when it has grown.
    std::uint64_t ranCount() const { return ran_.load(std::memory_order_relaxed); }

    // SIGINT, SIGTERM, SIGHUP and SIGPIPE become events of the loop instead of ending the
    // process at once, so the program can end as it does when the member quits: they are
    // blocked in every thread from here on and read from a descriptor the loop sleeps on. The
    // terminal's size changes (SIGWINCH) come the same way (takeSizeChange). One that the
    // starter set to be ignored stays ignored and is left alone; when the descriptor cannot be
    // made, none is blocked. Call on the main thread before any other thread starts (threads
    // take the blocked set when they start).
    void endOnSignals();
    // Whether the terminal's size changed since the last take (main thread): a change
    // announces itself, so a runUntil whose condition asks sizeChanged() wakes for it.
    bool sizeChanged() const { return sizeChanged_; }
    bool takeSizeChange() { return std::exchange(sizeChanged_, false); }
    // The first ending signal received, or 0; on the main thread, those that arrived are taken
    // first. From then on run() and runUntil() return at once. Once the program is ending (an
    // ending signal taken, or endingBegins()), a further interrupt or terminate ends it at
    // once, the terminal given back first, and so does a hang-up after an interrupt or
    // terminate; a SIGPIPE never does (what the program writes as it ends may meet the closed
    // pipe again), nor anything but an interrupt after a hang-up (a closing terminal's shell
    // sends more hang-ups and terminates, never an interrupt).
    int endingSignal();
    // The member ended the program without a signal (quit or Ctrl-D at the terminal): from
    // here an ending signal is the member's second word.
    void endingBegins();
    bool ending() const { return endingSignal_.load() != 0 || endingBegun_.load(); }

    // Waits on the main thread until `done` holds, running no block and no timer (a button's
    // handler waits for the disk without running anything else); whatever makes it hold calls
    // wake(). The ending signals stay in view, the terminal's interrupt key among them (see
    // TerminalStep): the first is kept, as at any time. Once the program is ending and the wait
    // has lasted about a second, the terminal is given back and `slowNote` said on standard
    // error, once; a further ending signal ends the program at once, as above.
    void waitUntil(const std::function<bool()>& done, std::string_view slowNote);

    // Waits on the main thread until `fd` takes a write without blocking (a reader who stopped
    // reading may hold it for ever), running no block and no timer; the signals stay in view, as
    // at every wait. False once an ending signal has arrived and the write would still wait:
    // the program is ending, and the write is given up.
    bool waitToWrite(int fd);

    // What whoever holds the program's terminal does for a wait of the main thread (waitUntil):
    // `waiting`, the terminal's own interrupt key sends its signal again (nothing reads the
    // keys meanwhile); `reading`, the holder takes its keys back; `givingBack`, the terminal's
    // normal screen and modes come back for good.
    enum class TerminalStep { waiting, reading, givingBack };
    using TerminalHolder = void (*)(TerminalStep);
    // Main thread; nullptr when nobody holds the terminal.
    void setTerminalHolder(TerminalHolder holder) { terminalHolder_ = holder; }

    // Ends the process by `signal` at its default action, as if it had not been caught, so
    // that whoever started it sees that signal (a shell's status 130 for an interrupt).
    [[noreturn]] static void endBy(int signal);
    // Whether an ending signal waits to be taken (safe in a signal handler).
    static bool endingSignalPending();

    // Background work in flight (requests, picture reads). The display waits for none.
    void beginActivity();
    void endActivity();
    int activity() const { return activity_.load(); }
    bool hasQueuedTasks() const;
    bool isQuiescent() const { return activity() == 0 && !hasQueuedTasks(); }

    // Drops queued blocks and timers (releasing any thread waiting in sync), restores the
    // system clock and forgets the main thread. Tests call it between cases; it first lets
    // an endActivity still under way on another thread finish announcing itself.
    void reset();
    // Refuses further blocks; waiting threads are released. Undone by reset().
    void shutdown();

  private:
    MainLoop();

    struct TimerEntry {
        TimerId id;
        Task task;
        std::optional<Duration> repeat;
    };

    bool runOneTask();
    bool fireOneDueTimer(TimePoint now);
    // Announces a change, waking a sleeping loop. Called once the lock is free.
    void notify();
    // With the lock held (released meanwhile): sleeps unless a change was announced since
    // `seen`, until one is, `until` passes (none: no end) or `input` is readable.
    void sleepLocked(std::unique_lock<std::mutex>& lock, std::uint64_t seen,
                     std::optional<TimePoint> until, int input);
    std::uint64_t announced() const;
    // Takes the signals that arrived (main thread only); true once an ending one has.
    bool takeEndingSignals();
    // Whether `signal`, taken now, ends the program at once (see endingSignal()).
    bool isSecondWord(int signal) const;
    // Gives the terminal back and ends the process by `signal`.
    [[noreturn]] void endAtOnce(int signal);

    mutable std::mutex mutex_;
    const int wakeFd_;
    int signalFd_ = -1;
    std::atomic<int> endingSignal_{0};
    std::atomic<bool> endingBegun_{false};
    TerminalHolder terminalHolder_ = nullptr;  // main thread only
    bool slowNoteSaid_ = false;                // main thread only
    bool sizeChanged_ = false;                 // main thread only
    // Changes announced so far, read without the lock by a loop about to sleep.
    std::atomic<std::uint64_t> announced_{0};
    std::atomic<int> sleepers_{0};  // loops in ppoll, or about to be
    std::atomic<std::uint64_t> ran_{0};
    std::deque<Task> tasks_;
    std::multimap<TimePoint, TimerEntry> timers_;
    TimerId nextTimerId_ = 1;
    std::shared_ptr<Clock> clock_ = std::make_shared<SystemClock>();
    std::atomic<std::thread::id> mainThread_{};
    std::atomic<int> activity_{0};
    std::atomic<int> ending_{0};  // endActivity calls not yet done announcing
    bool stopRequested_ = false;
    bool closed_ = false;
};

// Keeps the loop aware of background work for as long as it lives.
class ActivityToken {
  public:
    ActivityToken() { MainLoop::shared().beginActivity(); }
    ~ActivityToken() { MainLoop::shared().endActivity(); }
    ActivityToken(const ActivityToken&) = delete;
    ActivityToken& operator=(const ActivityToken&) = delete;
};

}  // namespace platform
