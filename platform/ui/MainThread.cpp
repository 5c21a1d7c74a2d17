/*
 * Compares the calling thread with the main loop's and aborts on a mismatch, or compiles to an
 * empty check when neither debug nor sanitizer settings are on.
 */
#include "platform/ui/MainThread.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dispatch/MainLoop.h"

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define PLATFORM_UI_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
// Nested inside the defined() test because a compiler without __has_feature could not parse this
// condition.
#define PLATFORM_UI_SANITIZED 1
#endif
#endif

#if !defined(NDEBUG) || defined(PLATFORM_UI_SANITIZED)
#define PLATFORM_UI_CHECKS 1
#endif

namespace platform {

bool mainThreadCheckEnabled() {
#ifdef PLATFORM_UI_CHECKS
    return true;
#else
    return false;
#endif
}

void checkMainThread(const char* what) {
#ifdef PLATFORM_UI_CHECKS
    const MainLoop& loop = MainLoop::shared();
    if (loop.hasMainThread() && !loop.isMainThread()) {
        std::fprintf(stderr, "view touched off the main thread: %s\n", what ? what : "?");
        std::abort();
    }
#else
    (void)what;
#endif
}

}  // namespace platform
