#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/display/Pager.h"

namespace platform {

// What a terminal shows above the line editor's prompt, and what it showed last: the screen's
// dump (a window of it when it is taller than the terminal, Pager), what the last command said
// (its error, or help's text paged with the screen), the lines typed ahead that wait to run,
// and the matches the member's second Tab offered. It knows nothing of the terminal: the
// display hands it what the editor holds and draws the text it makes. Main thread only.
class TerminalFrame {
  public:
    // The line editor's prompt, before each line typed ahead too.
    static constexpr std::string_view commandPrompt = "> ";

    TerminalFrame();

    // The lines typed ahead drawn above the prompt; a long paste is counted, so the screen fits.
    static constexpr std::size_t waitingShown = 5;

    // What the line editor holds as a frame is made.
    struct Typing {
        // The first finished lines that wait to run (waitingShown of them are drawn), as typed.
        std::vector<std::string> waiting;
        std::string promptLine;  // the prompt and the half-typed line
        int rows = 0;
        int columns = 0;
        std::size_t waitingAfter = 0;  // lines that wait after those
    };

    // The frame for the screen's `dump`, from the terminal's top left corner; what it shows is
    // kept to tell when the next is due.
    std::string make(std::string dump, const Typing& typing);
    // Whether the frame made last is out of date with what the editor holds: the lines that
    // wait changed, or the prompt's line takes more rows or fewer (the frame must still fit).
    bool outdated(const Typing& typing) const;
    // Whether the screen changed since the frame made last.
    bool outdated(const std::string& dump) const { return dump != shown_; }

    // Windows to move by (Page Down counts one up, Page Up one down), from the next frame on.
    void page(int windows) { pager_.page(windows); }
    // The matches the member asked to see (a second Tab), listed from the next frame on until
    // the next command, in columns within `columns`.
    void offer(const std::vector<std::string>& matches, int columns);

    // A command's first frame starts at help's first line when it printed, otherwise with the
    // view the command touched in the window (`touched`, as Pager::toView takes it; "" for
    // the screen's first line).
    void startCommand(const std::string& touched);
    // What a command said, shown until the next command says something: an error with the
    // lines that help (filled at words to the terminal's width), or help's text to read
    // (`toRead`). The first screen's note goes.
    void said(std::string text, bool toRead);
    // A question for a secret takes the prompt: what was shown below the screen goes.
    void clearSaid();

    // The lines typed ahead as drawn above the prompt: the first few, then a count of the rest
    // (`after` more wait after `lines`).
    static std::string waitingText(const std::vector<std::string>& lines, std::size_t after);

  private:
    Pager pager_;
    std::string message_;  // the last command's error, shown until the next command
    std::string reading_;  // what the last `help` printed, paged with the screen
    std::string matches_;  // what the member's Tab offered, shown until the next command
    bool toReading_ = false;
    std::string shown_;    // the dump of the frame made last
    std::string waiting_;  // the lines typed ahead of the frame made last
    int promptRows_ = 1;   // of the frame made last
};

}  // namespace platform
