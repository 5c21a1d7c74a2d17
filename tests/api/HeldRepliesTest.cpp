// Held replies against the main loop: a case that runs the loop until the double has chosen a
// held reply, or until another request has arrived while one is held, is woken by it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "app/api/TokenApi.h"
#include "platform/dispatch/MainLoop.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceTest.h"

using namespace std::chrono_literals;
using support::Reply;
using support::service;

namespace {

struct CountedReplies {
    void handleTokenReply(const TokenModelReceived&, const std::string&) { ++calls; }
    std::atomic<int> calls{0};
};

class HeldRepliesTest : public support::ServiceTest {};

// The loop looks at its condition after the request has arrived and finds the reply not yet
// chosen; only then does the double choose it. Nothing else announces itself from there on,
// so the wait ends for the choice alone: while the reply is still held, not when the hold
// gives out and the answer comes.
TEST_F(HeldRepliesTest, TheChoiceOfAHeldReplyWakesALoopWaitingForIt) {
    support::HeldReply held(Reply::json({{"ok", "true"}, {"token", "t"}}));
    service().then("login", held.reply());

    // Shared with the double, which keeps its observers until the next case.
    struct Looks {
        std::mutex mutex;
        std::condition_variable looked;
        bool arrived = false;
        int sinceArrival = 0;
    };
    auto looks = std::make_shared<Looks>();
    // Runs on the double's thread after the request is recorded, before a reply is chosen.
    service().onRequest([looks](const support::ReceivedRequest&) {
        std::unique_lock lock(looks->mutex);
        looks->arrived = true;
        lock.unlock();
        platform::MainLoop::shared().wake();  // a look that starts after this line
        lock.lock();
        looks->looked.wait_for(lock, 10s, [&] { return looks->sinceArrival >= 2; });
    });

    auto receiver = std::make_shared<CountedReplies>();
    TokenApi().request(TokenModelSend(), "view", receiver);
    ASSERT_TRUE(runUntil(
        [&] {
            const bool chosen = held.isChosen();
            std::lock_guard lock(looks->mutex);
            if (!chosen && looks->arrived && ++looks->sinceArrival == 1) {
                // The first look after the arrival may have begun before it: one more look,
                // begun after this announcement, comes before the loop can sleep.
                platform::MainLoop::shared().wake();
            }
            looks->looked.notify_all();
            return chosen;
        },
        60s));
    EXPECT_EQ(receiver->calls, 0) << "the loop woke only for the answer";

    held.release();
    EXPECT_TRUE(runUntil([&] { return receiver->calls == 1; }));
}

// While the double holds a request, a second one that arrives wakes a loop waiting for it: the
// wait ends while the first is still held.
TEST_F(HeldRepliesTest, ARequestArrivingWhileAnotherIsHeldWakesALoopWaitingForIt) {
    service().on("login", Reply::json({{"ok", "true"}, {"token", "t"}}));
    support::HeldReplies held("login");
    // Runs, for each request, once the hold has let it go.
    auto letGo = std::make_shared<std::atomic<int>>(0);
    service().onRequest([letGo](const support::ReceivedRequest&) { ++*letGo; });
    auto first = std::make_shared<CountedReplies>();
    TokenApi().request(TokenModelSend(), "view", first);
    ASSERT_TRUE(held.waitUntilHeld());

    auto second = std::make_shared<CountedReplies>();
    bool sent = false;
    // Sent from the loop's first look, so that it arrives while the loop waits.
    ASSERT_TRUE(runUntil(
        [&] {
            if (!sent) {
                sent = true;
                TokenApi().request(TokenModelSend(), "more", second);
            }
            return service().count("login") == 2;
        },
        60s));
    EXPECT_EQ(*letGo, 0) << "the loop woke only once the hold had let the first request go";

    held.release();
    EXPECT_TRUE(runUntil([&] { return first->calls == 1 && second->calls == 1; }));
}

}  // namespace
