#pragma once

#include "platform/ui/ViewController.h"

// Starts the session over: a new splash screen presented over whatever shows, which asks
// for a token again. The screens underneath stay where they are.
void restartSession(platform::ViewController& over);

// The restart at the end of a countdown. One that ended at its first tick (the service sent
// no time to wait) starts over only after a pause, and after kMaxStartsOver such ends in a
// row the new splash screen asks nothing and tells the member to try later.
void restartAfterCountdown(platform::ViewController& over, bool endedAtOnce);
