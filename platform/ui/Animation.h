#pragma once

#include <cstdint>
#include <functional>

namespace platform {

enum class AnimationOptions : std::uint32_t {
    none = 0,
    allowUserInteraction = 1u << 1,
    beginFromCurrentState = 1u << 2,
    curveEaseInOut = 0,
    curveEaseIn = 1u << 16,
    curveEaseOut = 2u << 16,
    curveLinear = 3u << 16,
};
constexpr AnimationOptions operator|(AnimationOptions a, AnimationOptions b) {
    return static_cast<AnimationOptions>(static_cast<std::uint32_t>(a) |
                                         static_cast<std::uint32_t>(b));
}

// View animation on the main loop's clock. The end state is applied by a main-loop timer
// after the delay (the `animations` block runs then, on the main thread), and the completion
// runs with `finished` true once the duration has also passed. With a manual clock both
// happen as the clock is advanced; with the system clock they take real time. Durations and
// delays are in seconds.
class Animation {
  public:
    using Block = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    static void animate(double duration, double delay, AnimationOptions options, Block animations,
                        Completion completion = {});
    static void animate(double duration, Block animations, Completion completion = {});

    // Animations whose completion has not run yet (on this main loop).
    static int inFlight();
};

}  // namespace platform
