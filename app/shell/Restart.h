#pragma once

#include "platform/ui/ViewController.h"

// Starts the session over: a new splash screen presented over whatever shows, which asks
// for a token again. The screens underneath stay where they are.
void restartSession(platform::ViewController& over);
