#pragma once

namespace platform {

// A view tree is touched only on the main thread. In debug and sanitizer builds this stops
// the program with a message naming `what` when it is called on another thread, once a
// main thread has been adopted (MainLoop::adoptCurrentThread or running the loop).
// In other builds it does nothing.
void checkMainThread(const char* what);

// True when the check above is compiled in.
bool mainThreadCheckEnabled();

}  // namespace platform

#define PLATFORM_UI_MAIN_THREAD() ::platform::checkMainThread(__func__)
