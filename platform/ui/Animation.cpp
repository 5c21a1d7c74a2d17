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

Duration seconds(double s) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(std::max(0.0, s)));
}

}  // namespace

void Animation::animate(double duration, double delay, AnimationOptions, Block animations,
                        Completion completion) {
    auto flight = std::make_shared<Flight>(std::move(animations), std::move(completion));
    const Duration length = seconds(duration);
    MainLoop::shared().schedule(seconds(delay), [flight, length]() mutable {
        if (flight->animations) flight->animations();
        MainLoop::shared().schedule(length, [flight]() mutable {
            if (flight->completion) flight->completion(true);
            flight.reset();
        });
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
