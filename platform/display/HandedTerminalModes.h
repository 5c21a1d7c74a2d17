#pragma once

#include <termios.h>

#include <optional>

namespace platform {

// The terminal's modes from before the program's starter turned echo off while it got ready
// (scripts/run and scripts/launch, so that what is typed during the build is not shown), handed
// over in MEMBER_APP_TERMINAL_MODES as `stty -g` prints them: the modes the program gives
// standard input's terminal back. The line editor takes them as its modes from before (it gives
// them back at its end, at Ctrl-Z and in its signal handlers); a program that reads its input
// without the editor gives them back at once, and one that ends before either, at its end.
// None unless standard input is a terminal and the variable holds such modes. Main thread only.

// The handed modes, once: whoever takes them gives them back from then on.
std::optional<termios> takeHandedTerminalModes();

// Gives standard input's terminal the handed modes, unless they were taken already.
void giveBackHandedTerminalModes();

}  // namespace platform
