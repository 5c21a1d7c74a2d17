#pragma once

#include <chrono>
#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/dispatch/Clock.h"
#include "platform/display/ScreenCommands.h"
#include "platform/ui/Window.h"

namespace platform {

struct DisplayOptions {
    // How long to wait for the program to become quiescent before reading a command.
    std::chrono::milliseconds settleLimit{5000};
    // Piped input: the first command that fails ends the display (after its error and the
    // dump), and run() returns 1.
    bool bail = false;
    // What brings the tab bar (the application's words): said at a terminal below `tab`'s
    // error where no tab bar is under the top screen.
    std::string tabBarHint;
};

// The terminal display of the program: shows the window's top screen as a dump and reads the
// member's commands (format and commands in docs/display.md). Before each command, and before
// the first, it runs the main loop until the program is quiescent (no background work in
// flight, nothing queued but timers), up to the settle limit, so a script never races the
// network; at a terminal that wait comes after the command's screen is drawn, which follows
// the program meanwhile. The end of the input ends it as `quit` does, and so does an ending signal
// (MainLoop::endOnSignals), whatever the display was waiting for. At the process's own terminal the
// member types at a line editor (LineEditor) that keeps the half-typed line across redraws,
// completes with Tab and pages a tall screen (Pager). Between commands at a terminal it
// sleeps until the member types or the main loop runs something, and redraws only a changed
// screen: the frame (TerminalFrame) and the running of each line (LineRunner, with the
// history's rules, HistoryRules) are parts of their own. Piped, a line is at most longestLine
// bytes; a longer one is an error. Main thread only.
//
//   Application::shared().launch(delegate, "SplashStoryboard");
//   return Display::run(Application::shared().keyWindow(), std::cin, std::cout);
class Display {
  public:
    // A null window means the application's key window.
    explicit Display(std::shared_ptr<Window> window, DisplayOptions options = {});

    static int run(std::shared_ptr<Window> window, std::istream& in, std::ostream& out,
                   DisplayOptions options = {});
    // Reads commands until `quit` or the end of the input. Returns 0, or 1 when it bailed out
    // at a failed command or, piped, its output could no longer be written.
    int run(std::istream& in, std::ostream& out);

    // Runs the main loop until the program is quiescent or the settle limit passes.
    bool settle();

    enum class Step { skipped, done, failed, help, quit };
    // One input line: a blank line or a comment is skipped; a malformed or failed command
    // writes one `error: ...` line to `out`. With `columns` (a terminal that wide), help's text
    // is wrapped to it and an error is followed by its hint's line, if it has one.
    Step execute(std::string_view line, std::ostream& out, int columns = 0);

    // The dump as the display prints it now.
    std::string dump() const { return commands_.dump(); }

    ScreenCommands& commands() { return commands_; }

    // A failed command's `error: ...` line; at a terminal `columns` wide, its hint's line too.
    static void reportFailure(const CommandResult& result, std::ostream& out, int columns);

    // The longest piped line taken: generous for the longest legitimate line, a support
    // message typed with `type` (tens of thousands of characters, each even written as a
    // ten-byte `\u{...}` escape), while an endless line without a newline costs no more memory.
    static constexpr std::size_t longestLine = 1024 * 1024;

  private:
    // At the process's own terminal: standard input and output both a terminal.
    static bool isTerminal(const std::istream& in, const std::ostream& out);
    // Whether the terminal can place the cursor: TERM names a kind, and not "dumb" (an
    // editor's shell buffer). One that cannot is read as piped input, with a prompt.
    static bool placesTheCursor();
    // With `prompted` (a terminal), the prompt before each line and a newline after the input
    // ends, and a `type ID` without a text asks for the field's text (LineRunner::question).
    int runPiped(std::istream& in, std::ostream& out, bool prompted = false);
    int runLineEditor(std::ostream& out);

    ScreenCommands commands_;
    DisplayOptions options_;
};

}  // namespace platform
