#pragma once

#include "platform/ui/ViewController.h"

// Starting the session over: a new splash screen, which asks for a token again. It goes over
// the window's first screen alone: the screens the session showed are let go (a splash screen
// never dismisses itself, so nothing beneath it would show again), and a session started over
// and over does not pile screens up. The session (app/shell/Session.h) paces the starts that
// come in a row.

// At the member's request (the lock's cancel, signing out): at once, and the count begins afresh.
void restartSession(platform::ViewController& over);

// Asked for by a refused reply ("0201", "0103", "0104").
void restartForService(platform::ViewController& over);

// At the end of a countdown; `endedAtOnce` when it ended at its first tick (the service sent no
// time to wait).
void restartAfterCountdown(platform::ViewController& over, bool endedAtOnce);
