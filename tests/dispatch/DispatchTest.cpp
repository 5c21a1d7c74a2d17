#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Timer.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

class DispatchTest : public ::testing::Test {
  protected:
    // Each case starts from a loop with nothing left running: background work of an earlier
    // case (a global-queue block returning) would announce itself in this one.
    void SetUp() override {
        loop.reset();
        loop.adoptCurrentThread();
        ASSERT_TRUE(loop.runUntil([&] { return loop.activity() == 0; }, 30s))
            << "an earlier case left background work running";
        loop.reset();
        loop.adoptCurrentThread();
    }
    void TearDown() override { loop.reset(); }

    std::shared_ptr<ManualClock> useManualClock() {
        auto clock = std::make_shared<ManualClock>();
        loop.setClock(clock);
        return clock;
    }

    MainLoop& loop = MainLoop::shared();
};

TEST_F(DispatchTest, MainQueueRunsBlocksInOrderOnTheMainThread) {
    std::vector<int> order;
    std::atomic<bool> onMain{true};
    SerialQueue background("test.background");
    background.async([&] {
        for (int i = 0; i < 3; ++i)
            Queue::main().async([&, i] {
                order.push_back(i);
                if (!MainLoop::shared().isMainThread()) onMain = false;
            });
    });
    ASSERT_TRUE(loop.runUntil([&] { return order.size() == 3; }, 2s));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onMain);
}

TEST_F(DispatchTest, SyncOntoMainFromMainRunsAtOnce) {
    bool ran = false;
    Queue::main().sync([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(loop.hasQueuedTasks());
}

TEST_F(DispatchTest, SyncFromBackgroundWaitsForTheBlock) {
    SerialQueue background("test.sync");
    std::atomic<int> stage{0};
    background.async([&] {
        Queue::main().sync([&] { stage = 1; });
        // The main block has finished before sync returns.
        if (stage == 1) stage = 2;
        MainLoop::shared().wake();  // nothing else tells the loop
    });
    ASSERT_TRUE(loop.runUntil([&] { return stage.load() == 2; }, 2s));
}

TEST_F(DispatchTest, ShutdownReleasesAThreadBlockedInSync) {
    std::atomic<bool> released{false};
    std::atomic<bool> ran{false};
    std::thread waiter([&] {
        Queue::main().sync([&] { ran = true; });
        released = true;
    });
    // Wait until the block is queued, then shut the loop down without running it. Nothing
    // signals the queueing itself, so the loop's state is polled, with an end.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!loop.hasQueuedTasks() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    const bool queued = loop.hasQueuedTasks();
    loop.shutdown();
    waiter.join();
    ASSERT_TRUE(queued) << "the sync block never reached the main queue";
    EXPECT_TRUE(released);
    EXPECT_FALSE(ran);
    // A sync after shutdown returns too.
    std::thread late([&] { Queue::main().sync([&] { ran = true; }); });
    late.join();
    EXPECT_FALSE(ran);
}

TEST_F(DispatchTest, SerialQueueSyncOnItsOwnThreadDoesNotDeadlock) {
    SerialQueue queue("test.self");
    std::atomic<bool> inner{false};
    queue.sync([&] { queue.sync([&] { inner = true; }); });
    EXPECT_TRUE(inner);
}

// A serial queue destroyed on the main thread while one of its blocks waits for the main
// queue lets that block go, unrun: waiting for it would never end.
TEST_F(DispatchTest, ASerialQueueDestroyedOnTheThreadItWaitsForLetsItsWaitGo) {
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    auto queue = std::make_unique<SerialQueue>("test.destroyed");
    queue->async([&] {
        Queue::main().sync([&] { ran = true; });
        returned = true;
    });
    // Nothing signals the queueing itself, so the loop's state is polled, with an end.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!loop.hasQueuedTasks() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(loop.hasQueuedTasks()) << "the sync block never reached the main queue";
    queue.reset();
    EXPECT_TRUE(returned);
    loop.runUntilIdle();
    EXPECT_FALSE(ran);
}

TEST_F(DispatchTest, GlobalQueueRunsOffTheMainThread) {
    // Shared, so that a block running after a failed wait writes to nothing freed.
    auto offMain = std::make_shared<std::promise<bool>>();
    auto result = offMain->get_future();
    Queue::global().async([offMain] { offMain->set_value(!MainLoop::shared().isMainThread()); });
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready) << "the block never ran";
    EXPECT_TRUE(result.get());
}

TEST_F(DispatchTest, ManualClockFiresTimersAtTheirOwnTimes) {
    auto clock = useManualClock();
    const auto start = clock->now();
    std::vector<Duration> fired;
    auto ticker = Timer::scheduled(1s, true, [&](Timer& t) {
        fired.push_back(clock->now() - start);
        if (fired.size() == 3) t.invalidate();
    });
    std::vector<Duration> once;
    Timer::scheduled(2500ms, false, [&](Timer&) { once.push_back(clock->now() - start); });

    loop.advance(999ms);
    EXPECT_TRUE(fired.empty());
    loop.advance(10s);
    EXPECT_EQ(fired, (std::vector<Duration>{1s, 2s, 3s}));
    EXPECT_EQ(once, (std::vector<Duration>{2500ms}));
    EXPECT_FALSE(ticker->isValid());
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(DispatchTest, InvalidatedTimerNeverFires) {
    useManualClock();
    bool fired = false;
    auto timer = Timer::scheduled(1s, false, [&](Timer&) { fired = true; });
    timer->invalidate();
    loop.advance(5s);
    EXPECT_FALSE(fired);
}

TEST_F(DispatchTest, SystemClockTimerRunsInRealTime) {
    bool fired = false;
    Timer::scheduled(20ms, false, [&](Timer&) { fired = true; });
    EXPECT_TRUE(loop.runUntil([&] { return fired; }, 2s));
}

TEST_F(DispatchTest, ActivityKeepsTheLoopBusyUntilItEnds) {
    // A global-queue block of an earlier case in this process may still be returning.
    ASSERT_TRUE(loop.runUntilQuiescent(2000ms));
    std::atomic<bool> finish{false};
    auto token = std::make_shared<ActivityToken>();
    EXPECT_FALSE(loop.isQuiescent());
    std::thread worker([&, token]() mutable {
        while (!finish) std::this_thread::sleep_for(1ms);
        Queue::main().async([] {});
        token.reset();
    });
    token.reset();
    finish = true;
    EXPECT_TRUE(loop.runUntilQuiescent(2s));
    worker.join();
    EXPECT_TRUE(loop.isQuiescent());
}

// A block on the global queue is background work from the moment it is sent until it has
// returned, so what it posts to main is queued before the loop can look quiescent.
TEST_F(DispatchTest, GlobalQueueWorkCountsAsActivityUntilItReturns) {
    std::latch release(1);
    std::latch posted(1);
    std::atomic<bool> delivered{false};
    Queue::global().async([&] {
        release.wait();
        Queue::main().async([&] { delivered = true; });
        posted.count_down();
    });
    EXPECT_FALSE(loop.isQuiescent()) << "counted while it waits";
    loop.runUntilIdle();
    EXPECT_FALSE(loop.isQuiescent());
    EXPECT_FALSE(loop.runUntilQuiescent(20ms));

    release.count_down();
    posted.wait();
    EXPECT_FALSE(loop.isQuiescent()) << "its result is queued on main";
    EXPECT_TRUE(loop.runUntilQuiescent(5s));
    EXPECT_TRUE(delivered);
    EXPECT_EQ(loop.activity(), 0);
}

// Without a descriptor to read them from, the ending signals keep their default actions: a
// terminate ends the process at once instead of waiting, blocked, for a read that never comes.
TEST(MainLoopDeathTest, WithoutASignalDescriptorTheEndingSignalsEndTheProcessAsBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Made, and looked at once (the undefined-behaviour sanitizer checks a type once,
            // with a descriptor), while descriptors can still be made.
            MainLoop& loop = MainLoop::shared();
            static_cast<void>(loop.hasMainThread());
            const rlimit noDescriptors{};
            ::setrlimit(RLIMIT_NOFILE, &noDescriptors);
            loop.endOnSignals();
            ::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace

// The loop sleeps until something announces itself: with nothing happening it reads its
// condition once on entry and once when the limit has passed (a 20 ms poll would read it
// about fifteen times).
TEST_F(DispatchTest, AnIdleLoopReadsItsConditionOnlyWhenWoken) {
    int reads = 0;
    EXPECT_FALSE(loop.runUntil(
        [&] {
            ++reads;
            return false;
        },
        300ms));
    EXPECT_EQ(reads, 2);
}

// Whatever another thread does to end the wait announces itself, so the loop ends its sleep
// for it, long before the limit.
TEST_F(DispatchTest, EachAnnouncementEndsTheSleepOfAWaitingLoop) {
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::pair<const char*, std::function<void(std::atomic<bool>&)>> announcements[] = {
        {"a block for the main queue",
         [](std::atomic<bool>& done) { Queue::main().async([&done] { done = true; }); }},
        {"background work ending",
         [](std::atomic<bool>& done) {
             done = true;
             MainLoop::shared().endActivity();
         }},
        {"wake()",
         [](std::atomic<bool>& done) {
             done = true;
             MainLoop::shared().wake();
         }},
        {"a write to the wake descriptor",
         [](std::atomic<bool>& done) {
             done = true;
             const std::uint64_t one = 1;
             EXPECT_EQ(::write(MainLoop::shared().wakeDescriptor(), &one, sizeof one), 8);
         }},
        {"its input becoming readable",
         [&pipeEnds](std::atomic<bool>& done) {
             done = true;
             EXPECT_EQ(::write(pipeEnds[1], "x", 1), 1);
         }},
    };
    for (const auto& [what, announce] : announcements) {
        SCOPED_TRACE(what);
        std::atomic<bool> done{false};
        loop.beginActivity();  // the second one ends it
        const auto start = std::chrono::steady_clock::now();
        std::thread other([&done, &act = announce] { act(done); });
        EXPECT_TRUE(loop.runUntil([&] { return done.load(); }, 60s, pipeEnds[0]));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
        other.join();
        if (loop.activity() > 0) loop.endActivity();
        loop.runUntilIdle();
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// Announcing takes no lock, so a change can land just as the loop counts itself asleep.
// Thousands of hand-offs, each made a moment after the loop starts to wait, with every kind
// of announcement: a change that failed to wake the loop would leave it waiting for the whole
// limit.
TEST_F(DispatchTest, NoAnnouncementIsLostWhileTheLoopGoesToSleep) {
    constexpr int kRounds = 4000;
    std::atomic<int> asked{0}, answered{0};
    std::thread other([&] {
        for (int round = 1; round <= kRounds; ++round) {
            while (asked.load() < round) std::this_thread::yield();
            // Answered at once, or a little later: before, while and after the loop sleeps.
            const auto answerAt =
                std::chrono::steady_clock::now() + std::chrono::microseconds(round * 7 % 60);
            while (std::chrono::steady_clock::now() < answerAt) {
            }
            switch (round % 4) {
                case 0:
                    Queue::main().async([&answered, round] { answered = round; });
                    break;
                case 1:
                    answered = round;
                    MainLoop::shared().wake();
                    break;
                case 2:
                    MainLoop::shared().beginActivity();
                    answered = round;
                    MainLoop::shared().endActivity();
                    break;
                default: {
                    answered = round;
                    const std::uint64_t one = 1;
                    EXPECT_EQ(::write(MainLoop::shared().wakeDescriptor(), &one, sizeof one), 8);
                    break;
                }
            }
        }
    });
    // A lost wake-up shows as a round that lasts until its limit (the loop reads its condition
    // once more then, and finds it true).
    int reached = 0;
    for (int round = 1; round <= kRounds; ++round) {
        asked = round;
        const auto start = std::chrono::steady_clock::now();
        if (!loop.runUntil([&] { return answered.load() == round; }, 20s) ||
            std::chrono::steady_clock::now() - start > 10s)
            break;
        reached = round;
    }
    asked = kRounds;  // lets the other thread finish if a round was missed
    other.join();
    loop.runUntilIdle();
    EXPECT_EQ(reached, kRounds);
}

TEST_F(DispatchTest, ALoopWakesForItsTimerWithoutLookingBefore) {
    int reads = 0;
    bool fired = false;
    loop.schedule(std::chrono::milliseconds(150), [&] { fired = true; });
    EXPECT_TRUE(loop.runUntil(
        [&] {
            ++reads;
            return fired;
        },
        60s));
    EXPECT_EQ(reads, 2);
}
