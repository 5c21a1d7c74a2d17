#include "platform/ui/Pasteboard.h"

namespace platform {

Pasteboard& Pasteboard::general() {
    static Pasteboard* pasteboard = new Pasteboard();  // lives as long as the process
    return *pasteboard;
}

std::optional<std::string> Pasteboard::string() const {
    std::lock_guard lock(mutex_);
    return string_;
}

void Pasteboard::setString(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    string_ = std::move(text);
}

}  // namespace platform
