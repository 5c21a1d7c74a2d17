#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::base64 {

enum class Lines {
    unbroken,
    // 64 characters per line, lines separated by "\r\n" (none after the last).
    every64,
};

std::string encode(std::string_view bytes, Lines lines = Lines::unbroken);

// Standard alphabet with "=" padding; line breaks ("\r", "\n") are skipped. Any other
// character, a wrong length or misplaced padding fails.
std::optional<std::string> decode(std::string_view text);

}  // namespace platform::base64
