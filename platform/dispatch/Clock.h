#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace platform {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
using Duration = SteadyClock::duration;

// A time in seconds, as screens and animations give their pauses.
inline Duration seconds(double s) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

// The time the main loop's timers run on. Tests put a ManualClock in place so a
// four-second toast or a one-second countdown is advanced, not waited for.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Manual clocks do not pass by themselves; the loop must not sleep waiting for them.
    virtual bool isManual() const { return false; }
};

class SystemClock final : public Clock {
  public:
    TimePoint now() const override { return SteadyClock::now(); }
};

class ManualClock final : public Clock {
  public:
    ManualClock() : now_(SteadyClock::now().time_since_epoch().count()) {}
    TimePoint now() const override { return TimePoint(Duration(now_.load())); }
    bool isManual() const override { return true; }
    void set(TimePoint t) { now_.store(t.time_since_epoch().count()); }

  private:
    std::atomic<Duration::rep> now_;
};

}  // namespace platform
