#pragma once

#include "platform/ui/Application.h"

// Does nothing of its own: the splash screen does the start-up, and nothing is saved or run
// again when the program goes to the background or comes back.
class AppDelegate : public platform::ApplicationDelegate {};
