// What the line editor's files share among themselves; nothing outside the editor uses it.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>

#include "platform/dispatch/MainLoop.h"

namespace platform {

class LineEditor;

namespace lineEditorInternal {

// LineEditor.cpp (Readline's glue).

// Readline's callback takes no context: the one editor alive.
extern LineEditor* activeLineEditor;

// LineEditorTerminal.cpp (the terminal's modes, and the terminal given back).

inline constexpr char enterAlternateScreen[] = "\x1b[?1049h";
inline constexpr char leaveAlternateScreen[] = "\x1b[?1049l";

// What the signal handlers restore: the terminal's modes from before the editor.
extern termios terminalBeforeEditor;
extern bool terminalSaved;
// Set while the program is suspended with the terminal given back, and after, when it was
// continued only to end: the terminal is the shell's then and is left alone.
extern volatile std::sig_atomic_t terminalGivenBack;

// Takes the terminal's modes from before the editor: those the starter handed over, or the
// terminal's own.
void saveTerminalModes();
// Async-signal-safe: the signal handlers call them.
void writeToTerminal(const char* text, std::size_t size);
void restoreTerminal();
void lineEditorTerminalStep(MainLoop::TerminalStep step);
void keepEditorModes();

// LineEditorSignals.cpp (the quit, fatal and suspend signals' handlers).

extern volatile std::sig_atomic_t lineEditorRedrawAsked;
// Set when the terminal was given back for a while: what it shows is not the frame any more.
extern volatile std::sig_atomic_t lineEditorFrameLost;

// The editor's handlers in place of those from before it, and those back at its end.
void installSignalHandlers();
void restoreSignalHandlers();

}  // namespace lineEditorInternal

}  // namespace platform
