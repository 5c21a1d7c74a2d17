#include "platform/display/HandedTerminalModes.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

namespace {

bool handedModesTaken = false;

// `stty -g`'s modes over `modes`: the input, output, control and local flags, then every
// control character, in hexadecimal, separated by colons. The rest (the line discipline) stays
// as the terminal has it. False when the text is not such modes.
bool readSttyModes(std::string_view text, termios& modes) {
    tcflag_t* flags[] = {&modes.c_iflag, &modes.c_oflag, &modes.c_cflag, &modes.c_lflag};
    constexpr std::size_t fields = std::size(flags) + NCCS;
    for (std::size_t field = 0; field < fields; ++field) {
        const auto colon = text.find(':');
        if ((colon == std::string_view::npos) != (field + 1 == fields)) return false;
        const std::string part(text.substr(0, colon));
        text.remove_prefix(colon == std::string_view::npos ? text.size() : colon + 1);
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(part.c_str(), &end, 16);
        if (part.empty() || *end != '\0' || errno != 0 || part.front() == '-') return false;
        if (field < std::size(flags)) {
            *flags[field] = static_cast<tcflag_t>(value);
            if (*flags[field] != value) return false;
        } else {
            modes.c_cc[field - std::size(flags)] = static_cast<cc_t>(value);
            if (modes.c_cc[field - std::size(flags)] != value) return false;
        }
    }
    return true;
}

}  // namespace

std::optional<termios> takeHandedTerminalModes() {
    if (std::exchange(handedModesTaken, true)) return std::nullopt;
    const char* text = std::getenv("MEMBER_APP_TERMINAL_MODES");
    termios modes{};
    if (!text || !*text || !::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &modes) != 0 ||
        !readSttyModes(text, modes))
        return std::nullopt;
    return modes;
}

void giveBackHandedTerminalModes() {
    if (const auto modes = takeHandedTerminalModes()) ::tcsetattr(STDIN_FILENO, TCSANOW, &*modes);
}

}  // namespace platform
