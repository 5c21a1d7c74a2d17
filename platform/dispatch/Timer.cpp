/*
 * Ties a main loop entry to a shared object whose validity flag decides whether its block still
 * runs.
 */
#include "platform/dispatch/Timer.h"

namespace platform {

Timer::Timer(Duration interval, bool repeats, Block block)
    : interval_(interval), repeats_(repeats), block_(std::move(block)) {}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::scheduled(Duration interval, bool repeats, Block block) {
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(block)));
    // The loop keeps a valid timer alive, as a run loop retains its timers.
    timer->id_ = MainLoop::shared().schedule(
        interval, [timer] { timer->fire(); },
        repeats ? std::optional<Duration>(interval) : std::nullopt);
    return timer;
}

void Timer::fire() {
    if (!valid_) return;
    // Cleared before the block runs, so inside it a one-shot timer already reads as invalid and
    // invalidate() returns early.
    if (!repeats_) valid_ = false;
    // Keeps block_ and id_ alive until the end, even if the block drops the last other reference.
    auto keep = shared_from_this();
    block_(*this);
    if (!valid_) MainLoop::shared().cancel(id_);
}

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    MainLoop::shared().cancel(id_);
}

}  // namespace platform
