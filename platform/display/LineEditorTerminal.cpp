// The line editor's terminal modes: taken at its start, kept between lines, given back at its end.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// Readline's headers use FILE without including stdio themselves.
#include <readline/readline.h>

#include "platform/display/HandedTerminalModes.h"
#include "platform/display/LineEditor.h"
#include "platform/display/LineEditorInternal.h"

namespace platform {

namespace lineEditorInternal {

termios terminalBeforeEditor{};
bool terminalSaved = false;
volatile std::sig_atomic_t terminalGivenBack = 0;

namespace {

void setInterruptKey(cc_t key) {
    termios modes{};
    if (::tcgetattr(STDIN_FILENO, &modes) != 0 || modes.c_cc[VINTR] == key) return;
    modes.c_cc[VINTR] = key;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

}  // namespace

void saveTerminalModes() {
    // The modes from before the starter turned echo off, when it handed them over.
    const auto handed = takeHandedTerminalModes();
    if (handed) terminalBeforeEditor = *handed;
    terminalSaved = handed || ::tcgetattr(STDIN_FILENO, &terminalBeforeEditor) == 0;
}

// Async-signal-safe from here to restoreTerminal's end: the signal handlers call them.
void writeToTerminal(const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, text, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

void restoreTerminal() {
    if (terminalGivenBack) return;
    if (terminalSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &terminalBeforeEditor);
    writeToTerminal(leaveAlternateScreen, sizeof leaveAlternateScreen - 1);
}

// While the main thread waits without reading the keys (a save the member is told about), the
// terminal's own interrupt key sends its signal, which the wait takes; the editor reads Ctrl-C
// as a key again after it. Given back, the terminal is the shell's and stays as it was.
void lineEditorTerminalStep(MainLoop::TerminalStep step) {
    if (terminalGivenBack) return;
    switch (step) {
        case MainLoop::TerminalStep::waiting:
            setInterruptKey(terminalSaved ? terminalBeforeEditor.c_cc[VINTR] : cc_t{'\x03'});
            break;
        case MainLoop::TerminalStep::reading:
            setInterruptKey(_POSIX_VDISABLE);
            break;
        case MainLoop::TerminalStep::givingBack:
            // Given back to end: what was typed and never read is not left for the shell.
            LineEditor::dropUnreadInput();
            restoreTerminal();
            terminalGivenBack = 1;
            break;
    }
}

// Readline gives the terminal its own modes back after each line and takes them again for the
// next: in between, the terminal would echo what is typed (a secret typed ahead) and send Ctrl-C
// as a signal. The editor keeps its modes from its start to its end instead.
void keepEditorModes() {}

}  // namespace lineEditorInternal

void LineEditor::dropUnreadInput() {
    // From the background, the terminal is the shell's (and touching it would stop the program).
    if (::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

// Readline's own preparation, and Ctrl-C read as a key (see interrupt) rather than sent as a
// signal. Readline puts the terminal's own modes back at its end. A paste comes as typed keys,
// not as one bracketed block put on the prompt line whole: its lines run one after another,
// and a line after `type ID` stays unseen (a member's inputrc read just before is overruled).
void LineEditor::prepareTerminal(int meta) {
    rl_variable_bind("enable-bracketed-paste", "off");
    rl_prep_terminal(meta);
    // Readline shows the line only where the terminal echoed: as it did before the starter
    // turned echo off for its own wait.
    if (lineEditorInternal::terminalSaved)
        rl_tty_set_echoing((lineEditorInternal::terminalBeforeEditor.c_lflag & ECHO) != 0);
    lineEditorInternal::setInterruptKey(_POSIX_VDISABLE);
    // No output flow control: Ctrl-S would stop the terminal's output until Ctrl-Q, and the
    // frame's next write would hold the main thread there, deaf to every ending signal.
    termios modes{};
    if (::tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_iflag & IXON) != 0) {
        modes.c_iflag &= ~tcflag_t{IXON};
        ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
}

}  // namespace platform
