/*
 * Runs an animation as two main-loop timers: the first applies the end state after the delay, the
 * second reports completion after the duration. A shared Flight carries both blocks between them,
 * and its lifetime drives the count that inFlight reads.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "platform/dispatch/MainLoop.h"

namespace platform {

namespace {

std::atomic<int> running{0};

// One animation's blocks. Counted while alive, so animations dropped with the loop's timers
// (a reset between tests) stop counting too.
struct Flight {
    Animation::Block animations;
    Animation::Completion completion;
    Flight(Animation::Block a, Animation::Completion c)
        : animations(std::move(a)), completion(std::move(c)) {
        running.fetch_add(1);
    }
    ~Flight() { running.fetch_sub(1); }
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;
};

}  // namespace

void Animation::animate(double duration, double delay, AnimationOptions, Block animations,
                        Completion completion) {
    auto flight = std::make_shared<Flight>(std::move(animations), std::move(completion));
    // Negative times count as zero. Even then both steps go through the scheduler.
    const Duration length = seconds(std::max(0.0, duration));
    MainLoop::shared().schedule(seconds(std::max(0.0, delay)), [flight, length]() mutable {
        if (flight->animations) flight->animations();
        MainLoop::shared().schedule(length, [flight]() mutable {
            if (flight->completion) flight->completion(true);
            flight.reset();
        });
        // The inner timer holds its own reference by now. Letting go of this one means the count
        // drops when the completion has run, however long the loop keeps this closure.
        flight.reset();
    });
}

void Animation::animate(double duration, Block animations, Completion completion) {
    animate(duration, 0, AnimationOptions::none, std::move(animations), std::move(completion));
}

int Animation::inFlight() {
    return running.load();
}

}  // namespace platform
