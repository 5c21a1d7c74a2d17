#pragma once

#include <chrono>

#include "platform/dispatch/Clock.h"

namespace platform {

// Tells the processor the caller is waiting on another thread in a loop.
inline void relaxProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waits without sleeping until `done()` holds or `limit` has passed; returns whether it held.
// Waking a sleeping thread costs far more than this on a virtual machine (the idle processor
// must be woken too), so a thread that expects news within a few tens of microseconds looks
// for it this way first; the limit keeps the cost of waiting for nothing bounded.
template <class Done>
bool spinUntil(Done&& done, Duration limit) {
    const auto end = SteadyClock::now() + limit;
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            if (done()) return true;
            relaxProcessor();
        }
        if (SteadyClock::now() >= end) return done();
    }
}

}  // namespace platform
