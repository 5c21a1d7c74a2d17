#pragma once

#include <locale.h>

#include <cstddef>
#include <cstdio>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display/DrawnFrame.h"

namespace platform {

// The member's command line at the process's own terminal (standard input and output), kept
// by GNU Readline through its callback interface: editing, arrows, history within the run,
// Ctrl-D on an empty line ends the input. Reading never blocks: the display feeds it what the
// member typed whenever input is ready, and it collects the finished lines.
//
// While it lives, the terminal shows its alternate screen, so redrawn frames do not pile up in
// the scrollback; the normal screen and the terminal's modes come back when it ends, when the
// program is ended by quit or a fatal error (an abort, a bad access) and while it is suspended
// (Ctrl-Z); continued in the background (bg) it stops again before it takes the terminal, and
// continued with an ending signal waiting (kill %1) it leaves the terminal to the shell;
// interrupt, hang-up and terminate end the program through the main loop, which ends the
// editor first. Quit, suspend and resize signals that the starter ignored stay ignored. While
// the main thread waits without reading (MainLoop::waitUntil), the terminal's interrupt key
// sends its signal again. One at a time, main thread only.
//
// Frames are drawn in place: only the rows that changed since the last one are rewritten
// (DrawnFrame); the whole frame after a resize, a suspension, Ctrl-L, and when the prompt's
// line may have scrolled the terminal (an Enter or a line typed on its last row).
//
// Tab completes the word at the cursor from what the completer offers, or file names as
// `image` reads them (memberFile) (readline's listing of several matches is handed to the
// display instead of being printed); Page Up and Page Down
// are counted for the display, which pages a screen taller than the terminal.
//
// The line is edited as UTF-8 whatever the locale (what the program and the service speak):
// a character is one code point for the cursor, Backspace and insertion. Ctrl-C cancels a
// half-typed line; on an empty line it interrupts the program (see setInterrupt).
class LineEditor {
  public:
    explicit LineEditor(std::string prompt);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // What the word at the cursor may become, given the line before it: candidates (those
    // starting with the word are offered), or file names.
    struct Completions {
        bool files = false;
        std::vector<std::string> candidates;
    };
    using Completer = std::function<Completions(std::string_view before)>;
    void setCompleter(Completer completer) { completer_ = std::move(completer); }
    // Adds a line to the history (a blank one is left out). Finished lines are not added by
    // themselves: the caller knows only once a line has run whether it held a secret. Up
    // gives back the line added last unless the member is going through the history.
    void remember(const std::string& line);

    // Reading stops after a finished line for which this holds, until that line is taken: what
    // is typed after it may answer a question it asks (a secret). Meanwhile what is typed is
    // held unseen (up to heldLimit bytes; the rest waits at the terminal), and handed to the
    // editor once the line has been taken; Ctrl-C and Ctrl-D at the start of a line act at
    // once, as on an empty line (Ctrl-D drops the waiting line: nothing can answer it now).
    using PauseAfter = std::function<bool(const std::string& line)>;
    void setPauseAfter(PauseAfter pause) { pauseAfter_ = std::move(pause); }
    static constexpr std::size_t heldLimit = 64 * 1024;
    // Ctrl-C on an empty line, or at the start of a line held while reading is paused, is
    // offered here first: when it takes it (it ends a wait under way), the program is not
    // interrupted.
    using Interrupt = std::function<bool()>;
    void setInterrupt(Interrupt interrupt) { interrupt_ = std::move(interrupt); }
    // The next line is the answer to a question, read at `prompt` (`hidden`: without showing
    // what is typed) and kept out of the history; the command prompt comes back after it.
    // Ctrl-C cancels the question (no line).
    void ask(std::string prompt, bool hidden);
    // Whether Ctrl-C cancelled the question since the last call.
    bool takeCancelled();

    // Drops what was typed at standard input's terminal and never read, when the program is in
    // its foreground: at the program's end, what was typed for it (a secret typed ahead among
    // it) is not the shell's next command. Async-signal-safe; with or without an editor.
    static void dropUnreadInput();

    // Whether readAvailable has something to take now: what was held while reading was paused,
    // or what the member typed (or the end of the input).
    bool hasInput() const;
    // The descriptor the member types at, or -1 once the input has ended (a descriptor at its
    // end stays readable), while reading is paused with as much held as it keeps, and once the
    // terminal was left to the shell to end.
    int inputDescriptor() const;
    // Hands everything typed so far to the editor; finished lines are collected.
    void readAvailable();

    bool hasLine() const { return !lines_.empty(); }
    // Whether the next line to take answers the question (rather than being a line typed
    // before it was asked, or after Ctrl-C cancelled it).
    bool nextLineAnswers() const { return !lines_.empty() && lines_.front().answer; }
    std::string takeLine();
    // The first `most` finished lines not taken yet, as typed; an answer to a question is left
    // out.
    std::vector<std::string> waitingLines(std::size_t most) const;
    // How many finished lines wait to be taken, an answer to a question left out.
    std::size_t waitingCount() const { return lines_.size() - answers_; }
    // The member ended the input (Ctrl-D on an empty line, or the terminal went away) and
    // every finished line has been taken.
    bool ended() const { return ended_ && lines_.empty(); }

    // Draws `screen` (lines each ending in '\n'), laid out for `size` (rows and columns, as
    // screenSize gave them), at the top of the terminal, rewriting the rows that changed since
    // the last one, then the prompt with the half-typed line and the cursor where they were. A
    // resize since `size` was taken stays to be drawn.
    void redraw(const std::string& screen, std::pair<int, int> size);
    // Whether the terminal was resized or came back from a suspension since the last redraw,
    // the member asked for the frame anew (Ctrl-L), or paged or asked for the list of
    // completions since they were taken.
    bool needsRedraw() const;

    // The prompt's line as drawn: the prompt and the half-typed line (the question's prompt
    // alone while a hidden answer is typed).
    std::string promptLine() const;

    // Pages asked for since the last call: Page Down counts one up, Page Up one down.
    int takePaging();
    // The matches the member asked to see (a second Tab), once; empty when none.
    std::vector<std::string> takeMatches();
    // The terminal's rows and columns, as they are since the last resize.
    std::pair<int, int> screenSize();

  private:
    static void acceptLine(char* line);
    static char** complete(const char* word, int start, int end);
    static char* nextCandidate(const char* word, int state);
    static void listMatches(char** matches, int count, int longest);
    static int pageUp(int count, int key);
    static int pageDown(int count, int key);
    static int interrupt(int count, int key);
    static int redrawWhole(int count, int key);
    // Forgets the frame when the prompt's line, which readline draws from the row below it,
    // may have reached below the terminal's last row and so scrolled the frame.
    void noteReach();
    static void prepareTerminal(int meta);
    static void redisplayHidden();
    static int nextKey(FILE* stream);
    static int keyWaiting();
    void endQuestion();
    bool paused() const;
    bool holdTyped();
    void endWhilePaused();
    void interruptProgram();

    std::string prompt_;
    locale_t utf8_ = static_cast<locale_t>(nullptr);  // this thread's, while the editor runs
    locale_t localeBefore_ = LC_GLOBAL_LOCALE;
    PauseAfter pauseAfter_;
    Interrupt interrupt_;
    bool asking_ = false;  // the next line answers a question
    bool hidden_ = false;  // and is not shown as it is typed
    bool cancelled_ = false;
    std::string question_;
    bool redrawWanted_ = false;
    struct Line {
        std::string text;
        bool answer = false;
        bool pauses = false;  // reading stops after it (pauseAfter)
    };
    std::deque<Line> lines_;
    // Of the lines that wait: those after which reading stops, and the answers to a question.
    // Counted as they come and go, so that neither reading a key nor drawing goes through them
    // all (a paste of thousands of lines).
    std::size_t pausing_ = 0;
    std::size_t answers_ = 0;
    std::deque<char> held_;  // typed while reading was paused, not shown yet
    bool ended_ = false;
    Completer completer_;
    std::vector<std::string> candidates_;  // of the completion under way
    std::size_t nextCandidate_ = 0;
    std::vector<std::string> matches_;
    int paging_ = 0;
    DrawnFrame drawn_;
    std::pair<int, int> drawnSize_;  // the terminal's rows and columns at the last redraw
    int promptTop_ = 0;              // the row the prompt's line starts on
};

}  // namespace platform
