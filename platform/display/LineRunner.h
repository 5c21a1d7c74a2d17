#pragma once

#include <string>
#include <string_view>

#include "platform/display/Display.h"

namespace platform {

// Runs the member's lines at a terminal: each command through the display, the question of a
// `type ID` without a text (a secure field's text, asked for on a hidden prompt and typed as
// it was typed, never run as a command), and what the history keeps (HistoryRules). It knows
// nothing of the terminal: the display's loop takes the lines from the line editor and does
// what each outcome asks. Main thread only.
class LineRunner {
  public:
    explicit LineRunner(Display& display) : display_(display) {}

    struct Outcome {
        Display::Step step = Display::Step::skipped;
        std::string said;   // the error with the lines that help, or help's text
        std::string asks;   // the hidden prompt of the question the line asks, if it asks one
        bool kept = false;  // the history keeps the line
        // The view the line acted on, as the pager finds it in the dump (ID, or LIST/ROW for
        // the row selected or scrolled to); "" when it touched none.
        std::string touched;
    };
    // A command line, at a terminal `columns` wide. A question left open is forgotten (Ctrl-C
    // cancelled it).
    Outcome run(const std::string& line, int columns);
    // The text the last question asked for, typed unseen.
    Outcome answer(const std::string& text, int columns);

    // Whether reading stops after `line` until it has run: a `type ID` without a text may ask
    // for a secret, and what is typed after it is that secret's text.
    static bool waitsForText(const std::string& line);

    // Below the error of a `type ID` without a text that opened no question for a secure
    // field: the line typed after it, meant as the text, is asked for all the same, on a
    // hidden prompt, and dropped.
    static constexpr std::string_view droppedNote =
        "the line typed after it is taken unseen and dropped (Ctrl-C skips it)";

  private:
    Display& display_;
    std::string secretFor_;  // the secure field whose text is being asked for; "" drops it
};

}  // namespace platform
