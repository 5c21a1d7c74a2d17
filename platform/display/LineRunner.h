#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/display/Display.h"

namespace platform {

// Runs the member's lines at a terminal: each command through the display, the question of a
// `type ID` without a text (a field's text, asked for on a prompt of its own, hidden for a
// secure field, and typed as it was typed, never run as a command), and what the history keeps
// (HistoryRules). It knows nothing of the terminal: the display's loop takes the lines from
// the line editor and does what each outcome asks. Main thread only.
class LineRunner {
  public:
    explicit LineRunner(Display& display) : display_(display) {}

    struct Outcome {
        Display::Step step = Display::Step::skipped;
        std::string said;        // the error with the lines that help, or help's text
        std::string asks;        // the prompt of the question the line asks, if it asks one
        bool asksShown = false;  // the answer is shown as it is typed (the field is not secure)
        bool kept = false;       // the history keeps the line
        // The view the line acted on, as the pager finds it in the dump (ID, or LIST/ROW for
        // the row selected or scrolled to); "" when it touched none.
        std::string touched;
    };
    // A command line, at a terminal `columns` wide. A question left open is forgotten (Ctrl-C
    // cancelled it).
    Outcome run(const std::string& line, int columns);
    // The text the last question asked for.
    Outcome answer(const std::string& text, int columns);
    // Ctrl-C cancelled the question: what is said below the screen from then on.
    std::string cancel();

    // The question a `type ID` without a text asks when ID is a field or text view on the
    // screen: for its text, on a prompt of its own, hidden for a secure field. None for any
    // other line.
    struct Question {
        std::string target;
        std::string prompt;  // `text for ID (hidden): `, or `text for ID: ` when shown
        bool shown = false;  // the answer is shown as it is typed
    };
    static std::optional<Question> question(std::string_view line, const ScreenCommands& commands);

    // Whether reading stops after `line` until it has run: a `type ID` without a text, or a
    // slip of one (`typ ID`), may ask for a secret, and what is typed after it is that secret's
    // text.
    static bool waitsForText(const std::string& line);

    // Below the error of a `type ID` without a text that found no field or text view to ask
    // for (a slipped name), or of a slip of one (`typ ID`): the line typed after it, meant as
    // the text, is asked for all the same, on a hidden prompt, and dropped; once it has come,
    // the second note replaces the first.
    static constexpr std::string_view droppedNote =
        "the line typed after it is taken unseen and dropped (Ctrl-C skips it)";
    static constexpr std::string_view droppedSaid =
        "the line typed after it was taken unseen and dropped";

  private:
    Display& display_;
    bool asking_ = false;
    std::string askedFor_;  // the view whose text the question asks for; "" drops the answer
    std::string slipSaid_;  // the error of the line whose answer is dropped
};

}  // namespace platform
