#pragma once

#include <deque>
#include <string>

namespace platform {

// The member's command line at the process's own terminal (standard input and output), kept
// by GNU Readline through its callback interface: editing, arrows, history within the run,
// Ctrl-D on an empty line ends the input. Reading never blocks: the display feeds it what the
// member typed whenever input is ready, and it collects the finished lines.
//
// While it lives, the terminal shows its alternate screen, so redrawn frames do not pile up in
// the scrollback; the normal screen and the terminal's modes come back when it ends, when the
// program is ended by a signal (interrupt, quit, hang-up, terminate) and while it is
// suspended (Ctrl-Z). One at a time, main thread only.
class LineEditor {
  public:
    explicit LineEditor(std::string prompt);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Whether something typed (or the end of the input) can be read without blocking.
    static bool inputReady();
    // Hands everything typed so far to the editor; finished lines are collected.
    void readAvailable();

    bool hasLine() const { return !lines_.empty(); }
    std::string takeLine();
    // The member ended the input (Ctrl-D on an empty line, or the terminal went away) and
    // every finished line has been taken.
    bool ended() const { return ended_ && lines_.empty(); }

    // Draws `screen` from the cursor's place (the caller starts it with a clear-screen), then
    // the prompt with the half-typed line and the cursor where they were.
    void redraw(const std::string& screen);
    // Whether the terminal was resized or came back from a suspension since the last redraw.
    bool needsRedraw() const;

  private:
    static void acceptLine(char* line);

    std::string prompt_;
    std::deque<std::string> lines_;
    bool ended_ = false;
};

}  // namespace platform
