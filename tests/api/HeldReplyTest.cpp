// A held reply against the main loop: a case that runs the loop until the double has chosen
// the reply is woken by that choice.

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

class HeldReplyTest : public support::ServiceTest {};

// The loop looks at its condition after the request has arrived and finds the reply not yet
// chosen; only then does the double choose it. Nothing else announces itself from there on,
// so the wait ends for the choice alone: while the reply is still held, not when the hold
// gives out and the answer comes.
TEST_F(HeldReplyTest, ItsChoiceWakesALoopWaitingForIt) {
    support::HeldReply held(Reply::json({{"ok", "true"}, {"token", "t"}}));
    service().then("login", held.reply());

    std::mutex mutex;
    std::condition_variable looked;
    bool arrived = false;
    int looksSinceArrival = 0;
    // Runs on the double's thread after the request is recorded, before a reply is chosen.
    service().onRequest([&](const support::ReceivedRequest&) {
        std::unique_lock lock(mutex);
        arrived = true;
        lock.unlock();
        platform::MainLoop::shared().wake();  // a look that starts after this line
        lock.lock();
        looked.wait_for(lock, 10s, [&] { return looksSinceArrival >= 2; });
    });

    auto receiver = std::make_shared<CountedReplies>();
    TokenApi().request(TokenModelSend(), "view", receiver);
    ASSERT_TRUE(runUntil(
        [&] {
            const bool chosen = held.isChosen();
            std::lock_guard lock(mutex);
            if (!chosen && arrived && ++looksSinceArrival == 1) {
                // The first look after the arrival may have begun before it: one more look,
                // begun after this announcement, comes before the loop can sleep.
                platform::MainLoop::shared().wake();
            }
            looked.notify_all();
            return chosen;
        },
        60s));
    EXPECT_EQ(receiver->calls, 0) << "the loop woke only for the answer";

    held.release();
    EXPECT_TRUE(runUntil([&] { return receiver->calls == 1; }));
}

}  // namespace
