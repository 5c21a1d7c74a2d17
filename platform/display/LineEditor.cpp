#include "platform/display/LineEditor.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

// Readline's headers use FILE without including stdio themselves.
#include <readline/history.h>
#include <readline/readline.h>

#include "platform/dispatch/MainLoop.h"
#include "platform/display/HandedTerminalModes.h"
#include "platform/display/MemberFiles.h"
#include "platform/display/Quoting.h"

namespace platform {

namespace {

constexpr char enterAlternateScreen[] = "\x1b[?1049h";
constexpr char leaveAlternateScreen[] = "\x1b[?1049l";
constexpr char interruptKey = '\x03';  // Ctrl-C
constexpr char endKey = '\x04';        // Ctrl-D

bool isLineEnd(char key) {
    return key == '\r' || key == '\n';
}

// Whether the member typed something (or the input ended) that can be read without blocking.
bool terminalHasInput() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
}

// Readline's callback takes no context: the one editor alive.
LineEditor* activeLineEditor = nullptr;

// What the signal handlers restore: the terminal's modes from before the editor.
termios terminalBeforeEditor{};
bool terminalSaved = false;
// Set while the program is suspended with the terminal given back, and after, when it was
// continued only to end: the terminal is the shell's then and is left alone.
volatile std::sig_atomic_t terminalGivenBack = 0;
volatile std::sig_atomic_t lineEditorRedrawAsked = 0;
// Set when the terminal was given back for a while: what it shows is not the frame any more.
volatile std::sig_atomic_t lineEditorFrameLost = 0;
// The main loop's wake descriptor: a handler that asks for a redraw wakes the sleeping loop.
int lineEditorWakeFd = -1;

// Interrupt, hang-up and terminate end the program through the main loop, which gives the
// terminal back as quit does (MainLoop::endOnSignals). Quit and the fatal errors (an abort, a
// bad access) end it at once.
constexpr int lineEditorFatalSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int lineEditorSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTSTP};
struct sigaction actionsBeforeEditor[std::size(lineEditorSignals)];

// Only async-signal-safe calls from here to the handlers' end.
void writeToTerminal(const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, text, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

void askForRedraw() {
    lineEditorRedrawAsked = 1;
    if (lineEditorWakeFd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(lineEditorWakeFd, &one, sizeof one);
}

void restoreTerminal() {
    if (terminalGivenBack) return;
    if (terminalSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &terminalBeforeEditor);
    writeToTerminal(leaveAlternateScreen, sizeof leaveAlternateScreen - 1);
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

void setInterruptKey(cc_t key) {
    termios modes{};
    if (::tcgetattr(STDIN_FILENO, &modes) != 0 || modes.c_cc[VINTR] == key) return;
    modes.c_cc[VINTR] = key;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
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

// File names are completed where `image` reads them (memberFile): the names in the folder the
// word names that start as its last part does, written as the word writes the folder, so
// `~/pi` gives `~/pic.png` and a relative name comes from the member's start folder.
std::vector<std::string> fileCandidates(std::string_view word) {
    const auto slash = word.rfind('/');
    const std::string folder(slash == std::string_view::npos ? "" : word.substr(0, slash + 1));
    const std::string_view start = word.substr(folder.size());
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator
             entry(memberFile(folder.empty() ? "." : folder), error),
         end;
         !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (name.starts_with(start)) names.push_back(folder + name);
    }
    return names;
}

// Whether a completed name is a folder (it gets a '/'), read as `image` reads it: readline has
// put the home folder for a leading `~`. Readline frees what it is handed back.
int statFromStartFolder(char** name) {
    if (!name || !*name || **name == '/') return 0;
    const std::string resolved = memberFile(*name).string();
    std::free(*name);
    *name = ::strdup(resolved.c_str());
    return 1;
}

}  // namespace

LineEditor::LineEditor(std::string prompt) : prompt_(std::move(prompt)) {
    activeLineEditor = this;
    // The modes from before the starter turned echo off, when it handed them over.
    const auto handed = takeHandedTerminalModes();
    if (handed) terminalBeforeEditor = *handed;
    terminalSaved = handed || ::tcgetattr(STDIN_FILENO, &terminalBeforeEditor) == 0;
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
    MainLoop::shared().setTerminalHolder(&lineEditorTerminalStep);
    // The handlers above keep the terminal right; readline's own would act only when it
    // next reads.
    rl_catch_signals = 0;
    rl_catch_sigwinch = 0;
    // Readline would export LINES and COLUMNS at each resize: a setenv on the main thread while
    // the URL session's thread reads the environment (libcurl's proxy variables) can crash it.
    rl_change_environment = 0;
    rl_readline_name = "member-app";
    rl_attempted_completion_function = &LineEditor::complete;
    rl_completion_display_matches_hook = &LineEditor::listMatches;
    rl_prep_term_function = &LineEditor::prepareTerminal;
    rl_deprep_term_function = &keepEditorModes;
    rl_filename_stat_hook = &statFromStartFolder;
    // Keys held while reading was paused come first.
    rl_getc_function = &LineEditor::nextKey;
    rl_input_available_hook = &LineEditor::keyWaiting;
    // The editor counts characters as the program does: in UTF-8, whatever locale the
    // environment names. The main thread alone takes the UTF-8 character type (uselocale):
    // whatever readline sets for the process when it starts a line, this thread's counts stay
    // UTF-8, and no other thread's locale changes under it.
    if ((utf8_ = utf8CharacterType())) localeBefore_ = ::uselocale(utf8_);
    std::fflush(stdout);
    writeToTerminal(enterAlternateScreen, sizeof enterAlternateScreen - 1);
    rl_callback_handler_install(prompt_.c_str(), &LineEditor::acceptLine);
    // After the handler's install, which reads the member's inputrc and the locale.
    rl_variable_bind("input-meta", "on");
    rl_variable_bind("output-meta", "on");
    rl_variable_bind("convert-meta", "off");
    rl_bind_keyseq("\\e[5~", &LineEditor::pageUp);
    rl_bind_keyseq("\\e[6~", &LineEditor::pageDown);
    rl_bind_key('\x03', &LineEditor::interrupt);
    rl_bind_key('\x0c', &LineEditor::redrawWhole);
}

LineEditor::~LineEditor() {
    // Ending from a suspension: readline must not put back modes the shell now owns.
    rl_deprep_term_function = terminalGivenBack ? nullptr : rl_deprep_terminal;
    rl_callback_handler_remove();
    // What was typed and never read (a secret typed ahead among it) is not left for the shell;
    // a suspended program's terminal is the shell's, and is left alone.
    if (!terminalGivenBack) dropUnreadInput();
    std::fill(held_.begin(), held_.end(), '\0');
    rl_getc_function = rl_getc;
    rl_input_available_hook = nullptr;
    rl_deprep_term_function = rl_deprep_terminal;
    rl_attempted_completion_function = nullptr;
    rl_completion_display_matches_hook = nullptr;
    rl_prep_term_function = rl_prep_terminal;
    rl_filename_stat_hook = nullptr;
    rl_redisplay_function = rl_redisplay;
    rl_unbind_key('\x03');
    rl_bind_key('\x0c', rl_clear_screen);
    std::fflush(stdout);
    restoreTerminal();
    if (utf8_) ::uselocale(localeBefore_);
    MainLoop::shared().setTerminalHolder(nullptr);
    for (std::size_t i = 0; i < std::size(lineEditorSignals); ++i)
        ::sigaction(lineEditorSignals[i], &actionsBeforeEditor[i], nullptr);
    clear_history();
    activeLineEditor = nullptr;
    terminalGivenBack = 0;
}

void LineEditor::dropUnreadInput() {
    // From the background, the terminal is the shell's (and touching it would stop the program).
    if (::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

bool LineEditor::hasInput() const {
    if (!held_.empty() && !paused()) return true;
    return inputDescriptor() >= 0 && terminalHasInput();
}

int LineEditor::nextKey(FILE* stream) {
    LineEditor* editor = activeLineEditor;
    if (!editor || editor->held_.empty()) return rl_getc(stream);
    const auto key = static_cast<unsigned char>(editor->held_.front());
    editor->held_.pop_front();
    return key;
}

int LineEditor::keyWaiting() {
    LineEditor* editor = activeLineEditor;
    return (editor && !editor->held_.empty()) || terminalHasInput();
}

void LineEditor::acceptLine(char* line) {
    LineEditor* editor = activeLineEditor;
    if (!line) {
        if (editor) editor->ended_ = true;
        return;
    }
    std::string text(line);
    std::free(line);
    if (!editor) return;
    const bool answer = editor->asking_;
    // Readline moved below the line it showed, to draw the prompt again there.
    const std::string shown = (answer ? editor->question_ : editor->prompt_) +
                              (answer && editor->hidden_ ? std::string() : text);
    editor->promptTop_ += rowCount(shown + ' ', editor->drawnSize_.second);
    if (answer) editor->endQuestion();
    const bool pauses = !answer && editor->pauseAfter_ && editor->pauseAfter_(text);
    editor->pausing_ += pauses;
    editor->answers_ += answer;
    editor->lines_.push_back({std::move(text), answer, pauses});
}

void LineEditor::remember(const std::string& line) {
    if (line.find_first_not_of(" \t") == std::string::npos) return;
    // Readline set its place at the end of the history when the next line began, before this
    // one was added: moved to the new end, unless the member has moved from there since.
    const bool atEnd = where_history() >= history_length;
    add_history(line.c_str());
    if (atEnd) using_history();
}

void LineEditor::readAvailable() {
    // The terminal is the shell's: reading it would stop the program.
    if (terminalGivenBack) return;
    // Bounded, so that a flood of input cannot hold the screen still.
    for (int i = 0; i < 4096 && !ended_; ++i) {
        if (paused()) {
            if (!holdTyped()) return;
        } else if (!held_.empty() || terminalHasInput()) {
            rl_callback_read_char();
            noteReach();
        } else {
            return;
        }
    }
}

// While reading is paused: what is typed is taken off the terminal unseen, a key at a time as
// the editor reads it, for the editor to read once the line that paused it has been taken.
// Ctrl-C and Ctrl-D at the start of a line act at once, as on an empty line; elsewhere they are
// keys of their line like any other.
bool LineEditor::holdTyped() {
    if (held_.size() >= heldLimit || !terminalHasInput()) return false;
    char key = 0;
    const ssize_t got = ::read(STDIN_FILENO, &key, 1);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        ended_ = true;  // the terminal went away
        return false;
    }
    if (got != 1) return true;
    const bool lineStart = held_.empty() || isLineEnd(held_.back());
    if (lineStart && key == interruptKey) {
        interruptProgram();
        return false;
    }
    if (lineStart && key == endKey) {
        endWhilePaused();
        return false;
    }
    held_.push_back(key);
    return true;
}

// Ctrl-D while a line waits for what is typed after it: the input ends there. The lines that
// wait before that one still run; it and what was held after it are dropped, as nothing can
// answer it now.
void LineEditor::endWhilePaused() {
    std::fill(held_.begin(), held_.end(), '\0');
    held_.clear();
    const auto first =
        std::find_if(lines_.begin(), lines_.end(), [](const Line& line) { return line.pauses; });
    answers_ -= static_cast<std::size_t>(
        std::count_if(first, lines_.end(), [](const Line& line) { return line.answer; }));
    lines_.erase(first, lines_.end());
    pausing_ = 0;
    ended_ = true;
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
    if (terminalSaved) rl_tty_set_echoing((terminalBeforeEditor.c_lflag & ECHO) != 0);
    setInterruptKey(_POSIX_VDISABLE);
}

// Ctrl-C: a half-typed line (or the question being asked) is dropped, as shells do; on an
// empty command line it ends a wait under way, or the program is interrupted as the terminal's
// own Ctrl-C did, and so ends the way every interrupt does.
int LineEditor::interrupt(int, int) {
    LineEditor* editor = activeLineEditor;
    if (editor && editor->asking_) {
        editor->endQuestion();
        editor->cancelled_ = true;
    } else if (rl_end == 0) {
        if (editor)
            editor->interruptProgram();
        else
            ::raise(SIGINT);
        return 0;
    }
    rl_replace_line("", 1);
    rl_point = 0;
    rl_mark = 0;
    using_history();
    return 0;
}

// Ctrl-C at the start of a line: what the display ends with it (a wait), or the program, as
// the terminal's own Ctrl-C would.
void LineEditor::interruptProgram() {
    if (!interrupt_ || !interrupt_()) ::raise(SIGINT);
}

void LineEditor::ask(std::string prompt, bool hidden) {
    asking_ = true;
    hidden_ = hidden;
    question_ = std::move(prompt);
    rl_replace_line("", 1);
    rl_point = 0;
    rl_set_prompt(question_.c_str());
    if (hidden_) rl_redisplay_function = &LineEditor::redisplayHidden;
    redrawWanted_ = true;
}

bool LineEditor::takeCancelled() {
    return std::exchange(cancelled_, false);
}

void LineEditor::endQuestion() {
    asking_ = false;
    hidden_ = false;
    rl_set_prompt(prompt_.c_str());
    rl_redisplay_function = rl_redisplay;
    redrawWanted_ = true;
}

// While a hidden answer is typed: the prompt alone, nothing of what is typed, not even its
// length.
void LineEditor::redisplayHidden() {
    LineEditor* editor = activeLineEditor;
    std::fputs("\r", stdout);
    if (editor) std::fputs(editor->question_.c_str(), stdout);
    std::fputs("\x1b[K", stdout);
    std::fflush(stdout);
}

std::string LineEditor::takeLine() {
    if (lines_.empty()) return {};
    pausing_ -= lines_.front().pauses;
    answers_ -= lines_.front().answer;
    std::string line = std::move(lines_.front().text);
    lines_.pop_front();
    return line;
}

std::vector<std::string> LineEditor::waitingLines(std::size_t most) const {
    std::vector<std::string> waiting;
    for (auto line = lines_.begin(); line != lines_.end() && waiting.size() < most; ++line)
        if (!line->answer) waiting.push_back(line->text);
    return waiting;
}

bool LineEditor::needsRedraw() const {
    return lineEditorRedrawAsked != 0 || MainLoop::shared().sizeChanged() || redrawWanted_ ||
           paging_ != 0 || !matches_.empty();
}

int LineEditor::inputDescriptor() const {
    // Given back to end, the terminal is not read again: waiting on it (readable once it hangs
    // up) would keep the loop from ever taking the ending signal.
    if (ended_ || terminalGivenBack) return -1;
    return paused() && held_.size() >= heldLimit ? -1 : STDIN_FILENO;
}

bool LineEditor::paused() const {
    return pausing_ > 0;
}

char** LineEditor::complete(const char* word, int start, int) {
    rl_attempted_completion_over = 1;  // never readline's own file names unasked
    LineEditor* editor = activeLineEditor;
    if (!editor || !editor->completer_ || editor->asking_) return nullptr;
    auto offered =
        editor->completer_(std::string_view(rl_line_buffer, static_cast<std::size_t>(start)));
    if (offered.files) {
        // A path is the rest of the line: a space after it would be part of it.
        rl_completion_suppress_append = 1;
        rl_filename_completion_desired = 1;
        offered.candidates = fileCandidates(word);
    }
    editor->candidates_ = std::move(offered.candidates);
    editor->nextCandidate_ = 0;
    return rl_completion_matches(word, &LineEditor::nextCandidate);
}

char* LineEditor::nextCandidate(const char* word, int) {
    LineEditor* editor = activeLineEditor;
    if (!editor) return nullptr;
    const std::string_view prefix(word);
    while (editor->nextCandidate_ < editor->candidates_.size()) {
        const std::string& candidate = editor->candidates_[editor->nextCandidate_++];
        if (candidate.starts_with(prefix)) return ::strdup(candidate.c_str());  // readline frees it
    }
    return nullptr;
}

void LineEditor::listMatches(char** matches, int count, int) {
    LineEditor* editor = activeLineEditor;
    if (!editor) return;
    editor->matches_.clear();
    // matches[0] is what they share; the matches follow it. Folders end in '/', as shells
    // list them.
    for (int i = 1; i <= count; ++i) {
        editor->matches_.emplace_back(matches[i]);
        std::error_code error;
        if (rl_filename_completion_desired &&
            std::filesystem::is_directory(memberFile(matches[i]), error))
            editor->matches_.back() += '/';
    }
}

// Ctrl-L: the frame drawn again whole, as full-screen programs do, rather than readline's
// clearing the screen for the prompt alone.
int LineEditor::redrawWhole(int, int) {
    if (activeLineEditor) {
        activeLineEditor->drawn_.forget();
        activeLineEditor->redrawWanted_ = true;
    }
    return 0;
}

int LineEditor::pageUp(int, int) {
    if (activeLineEditor) --activeLineEditor->paging_;
    return 0;
}

int LineEditor::pageDown(int, int) {
    if (activeLineEditor) ++activeLineEditor->paging_;
    return 0;
}

std::string LineEditor::promptLine() const {
    if (asking_ && hidden_) return question_;
    return (asking_ ? question_ : prompt_) +
           (rl_line_buffer ? std::string(rl_line_buffer, static_cast<std::size_t>(rl_end))
                           : std::string());
}

int LineEditor::takePaging() {
    return std::exchange(paging_, 0);
}

std::vector<std::string> LineEditor::takeMatches() {
    return std::exchange(matches_, {});
}

std::pair<int, int> LineEditor::screenSize() {
    // The frame drawn after a resize is laid out for the new size.
    if (MainLoop::shared().takeSizeChange()) {
        rl_reset_screen_size();
        drawn_.forget();
    }
    int rows = 0;
    int columns = 0;
    rl_get_screen_size(&rows, &columns);
    return {rows, columns};
}

void LineEditor::noteReach() {
    const auto [rows, columns] = drawnSize_;
    if (rows > 0 && columns > 0 && promptTop_ + rowCount(promptLine() + ' ', columns) > rows)
        drawn_.forget();
}

void LineEditor::redraw(const std::string& screen, std::pair<int, int> size) {
    drawnSize_ = size;
    lineEditorRedrawAsked = 0;
    redrawWanted_ = false;
    if (terminalGivenBack) return;  // no frame over the shell's screen
    if (lineEditorFrameLost) {
        lineEditorFrameLost = 0;
        drawn_.forget();
    }
    const std::string changes = drawn_.update(screen, drawnSize_.first, drawnSize_.second);
    std::fwrite(changes.data(), 1, changes.size(), stdout);
    // The frame ends at the start of a blank row: readline draws its prompt and line anew there.
    rl_on_new_line();
    if (asking_ && hidden_) {
        redisplayHidden();
    } else {
        rl_redisplay();
    }
    std::fflush(stdout);
    promptTop_ = drawn_.height();
    noteReach();
}

}  // namespace platform
