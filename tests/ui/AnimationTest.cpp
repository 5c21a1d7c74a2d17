/*
 * Checks the timing of animations and repeating timers on the fixture's clock, which advance()
 * moves by a number of seconds. An animation does not pass through intermediate values: its
 * changes are applied in one step when the delay is over, and its completion runs after the
 * duration. A repeating timer calls back once per interval until it is invalidated.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "UiTestFixture.h"
#include "platform/dispatch/Timer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"

using namespace platform;
using uitest::UiTest;

namespace {

using AnimationTest = UiTest;

TEST_F(AnimationTest, AToastFadesAfterFourSecondsAndIsRemoved) {
    auto screen = std::make_shared<View>(Rect{0, 0, 375, 667});
    auto toast = makeView<Label>("toast", Rect{37.5, 537, 300, 70});
    toast->setAlpha(1);
    screen->addSubview(toast);
    bool finishedFlag = false;
    // Due times: alpha drops at 4.0 s and the completion runs at 4.1 s. The steps below stop at
    // 3.9, 4.0 and 4.1 to look at each side of both.
    Animation::animate(
        0.1, 4.0, AnimationOptions::curveEaseOut, [toast] { toast->setAlpha(0); },
        [toast, &finishedFlag](bool finished) {
            finishedFlag = finished;
            toast->removeFromSuperview();
        });
    EXPECT_EQ(Animation::inFlight(), 1);

    advance(3.9);
    EXPECT_EQ(toast->alpha(), 1) << "nothing changes during the delay";
    advance(0.1);
    EXPECT_EQ(toast->alpha(), 0) << "the end state is applied when the delay is over";
    EXPECT_EQ(toast->superview(), screen);
    advance(0.1);
    EXPECT_EQ(toast->superview(), nullptr);
    EXPECT_TRUE(finishedFlag);
    EXPECT_EQ(Animation::inFlight(), 0);
}

TEST_F(AnimationTest, TwoToastsFadeEachOnItsOwnSchedule) {
    auto first = std::make_shared<Label>();
    auto second = std::make_shared<Label>();
    Animation::animate(0.1, 4.0, AnimationOptions::curveEaseOut, [first] { first->setAlpha(0); });
    advance(1);
    Animation::animate(0.1, 4.0, AnimationOptions::curveEaseOut, [second] { second->setAlpha(0); });
    // The clock is now at 4 s: the first toast, started at 0, is due, while the second, started at
    // 1, waits until 5.
    advance(3);
    EXPECT_EQ(first->alpha(), 0);
    EXPECT_EQ(second->alpha(), 1);
    advance(1);
    EXPECT_EQ(second->alpha(), 0);
}

TEST_F(AnimationTest, WithoutDelayTheEndStateComesOnTheNextTurnOfTheLoop) {
    auto view = std::make_shared<View>();
    Animation::animate(0.3, [view] { view->setAlpha(0.5); });
    EXPECT_EQ(view->alpha(), 1);
    runLoop();
    EXPECT_EQ(view->alpha(), 0.5);
}

TEST_F(AnimationTest, AOneSecondCountdownAdvancesWithTheClock) {
    auto timeLabel = makeView<Label>("timerTime", Rect{});
    timeLabel->setTag(3);
    std::vector<std::int64_t> shown;
    auto timer = Timer::scheduled(std::chrono::seconds(1), true, [&](Timer& t) {
        timeLabel->setTag(timeLabel->tag() - 1);
        shown.push_back(timeLabel->tag());
        if (timeLabel->tag() <= 0) t.invalidate();
    });
    // Ticks fall at 1 s and 2 s, taking the tag from 3 to 1. The third, at 3 s, reaches 0 and
    // invalidates the timer, so the rest of the next advance adds nothing.
    advance(2.5);
    EXPECT_EQ(shown, (std::vector<std::int64_t>{2, 1}));
    advance(5);
    EXPECT_EQ(shown, (std::vector<std::int64_t>{2, 1, 0}));
    EXPECT_FALSE(timer->isValid());
}

}  // namespace
