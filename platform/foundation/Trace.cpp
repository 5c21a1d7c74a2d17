/*
 * Writes diagnostics to standard error if an environment variable, looked up once, is set.
 */
#include "platform/foundation/Trace.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

bool traceEnabled() {
    static const bool enabled = std::getenv("MEMBER_APP_TRACE") != nullptr;
    return enabled;
}

}  // namespace

void trace(std::string_view message) {
    if (!traceEnabled()) return;
    // The explicit length matters: a string_view need not be null-terminated.
    std::fprintf(stderr, "[platform] %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace platform
