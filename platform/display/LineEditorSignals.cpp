// The line editor's handlers of quit, the fatal signals and suspend, and what they keep.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iterator>

#include "platform/dispatch/MainLoop.h"
#include "platform/display/LineEditorInternal.h"

namespace platform::lineEditorInternal {

volatile std::sig_atomic_t lineEditorRedrawAsked = 0;
volatile std::sig_atomic_t lineEditorFrameLost = 0;

namespace {

// The main loop's wake descriptor: a handler that asks for a redraw wakes the sleeping loop.
int lineEditorWakeFd = -1;

// Interrupt, hang-up and terminate end the program through the main loop, which gives the
// terminal back as quit does (MainLoop::endOnSignals). Quit and the fatal errors (an abort, a
// bad access) end it at once.
constexpr int lineEditorFatalSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int lineEditorSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTSTP};
struct sigaction actionsBeforeEditor[std::size(lineEditorSignals)];

// Only async-signal-safe calls from here to the handlers' end.
void askForRedraw() {
    lineEditorRedrawAsked = 1;
    if (lineEditorWakeFd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(lineEditorWakeFd, &one, sizeof one);
}

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

// Whether the signal is the fault of the instruction that was running: the kernel raises it
// again when the handler returns, as it was before. Every other signal (Ctrl-\ from the
// terminal, an abort, one sent by a process) comes once.
bool isFaultOfTheProgram(int signal, const siginfo_t* info) {
    const bool fault =
        signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
    return fault && info && info->si_code > 0;
}

// Quit, a fatal error: the terminal as it was, then what the signal did before the editor (its
// own end, or a sanitizer's report). A fault the program made happens again on return; any
// other signal is sent again.
void lineEditorEndingSignal(int signal, siginfo_t* info, void*) {
    restoreTerminal();
    for (std::size_t i = 0; i < std::size(lineEditorSignals); ++i)
        if (lineEditorSignals[i] == signal) ::sigaction(signal, &actionsBeforeEditor[i], nullptr);
    if (!isFaultOfTheProgram(signal, info)) ::raise(signal);  // delivered when the handler returns
}

// Quit and suspend keep the starter's wish when it was to ignore them (the main loop keeps it for
// resize); a fault or an abort ends the program in any case, and gives the terminal back first.
bool ignoredByTheStarter(int signal) {
    if (signal != SIGQUIT && signal != SIGTSTP) return false;
    for (std::size_t i = 0; i < std::size(lineEditorSignals); ++i)
        if (lineEditorSignals[i] == signal) return actionsBeforeEditor[i].sa_handler == SIG_IGN;
    return false;
}

// Stops the process by `signal` at its default action, until a SIGCONT.
void stopBy(int signal) {
    struct sigaction before {};
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(signal, &stop, &before);
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, signal);
    ::sigprocmask(SIG_UNBLOCK, &stopping, nullptr);
    ::raise(signal);  // stops here until continued
    ::sigaction(signal, &before, nullptr);
}

// Whether the terminal has another process group in its foreground (the shell, or a job it
// runs): taking it from there stops the program.
bool inBackground() {
    const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    return foreground >= 0 && foreground != ::getpgrp();
}

// Ctrl-Z: the terminal as it was while suspended; the editor's modes and screen when brought
// back to the foreground. Continued in the background (bg), the program stops again as any
// program that takes its terminal from there does, until it is in the foreground. Continued
// with an ending signal waiting, it leaves the terminal to the shell and ends.
void lineEditorSuspendSignal(int) {
    const int savedErrno = errno;
    termios editing{};
    const bool editingSaved = ::tcgetattr(STDIN_FILENO, &editing) == 0;
    restoreTerminal();
    terminalGivenBack = 1;
    stopBy(SIGTSTP);
    // Each round waits for the member's fg or bg; the bound only guards against a stop the
    // system refuses (a process group no shell looks after), which would make this spin.
    for (int round = 0; round < 1000 && !MainLoop::endingSignalPending() && inBackground(); ++round)
        stopBy(SIGTTOU);
    if (!MainLoop::endingSignalPending()) {
        terminalGivenBack = 0;
        if (editingSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &editing);
        writeToTerminal(enterAlternateScreen, sizeof enterAlternateScreen - 1);
    }
    lineEditorFrameLost = 1;
    askForRedraw();
    errno = savedErrno;
}

}  // namespace

void installSignalHandlers() {
    lineEditorRedrawAsked = 0;
    lineEditorFrameLost = 0;
    lineEditorWakeFd = MainLoop::shared().wakeDescriptor();
    for (std::size_t i = 0; i < std::size(lineEditorSignals); ++i)
        ::sigaction(lineEditorSignals[i], nullptr, &actionsBeforeEditor[i]);
    for (int signal : lineEditorFatalSignals) {
        if (ignoredByTheStarter(signal)) continue;
        struct sigaction action {};
        action.sa_sigaction = lineEditorEndingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
    if (!ignoredByTheStarter(SIGTSTP)) setHandler(SIGTSTP, lineEditorSuspendSignal);
}

void restoreSignalHandlers() {
    for (std::size_t i = 0; i < std::size(lineEditorSignals); ++i)
        ::sigaction(lineEditorSignals[i], &actionsBeforeEditor[i], nullptr);
}

}  // namespace platform::lineEditorInternal
