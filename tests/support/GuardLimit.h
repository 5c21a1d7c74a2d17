#pragma once

#include <chrono>

namespace support {

// How long a test waits for a condition before it gives up. Only a guard against a hang, never
// a measure: with every core busy under a sanitizer, a process's first request alone has taken
// more than five seconds.
inline constexpr std::chrono::milliseconds kGuardLimit = std::chrono::seconds(30);

}  // namespace support
