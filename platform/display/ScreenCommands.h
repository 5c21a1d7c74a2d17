#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display/ScreenCommand.h"
#include "platform/display/ScreenReader.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

class ListView;

// What a command did: nothing to report, or why it changed nothing.
struct CommandResult {
    std::string error;
    // Lines more for a person at a terminal, on what to do next: the view name nearest to a
    // missing one, why a file cannot be read and where it was looked for, the open sheet's
    // actions, the valid numbers, how to close a screen. Piped output leaves them out, so its
    // error lines stay as they were. After a command that was done: what it did that the
    // screen does not show (the picture a picker took).
    std::string hint;

    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
    static CommandResult done(std::string note = {}) { return {{}, std::move(note)}; }
    static CommandResult failed(std::string why, std::string hint = {}) {
        return {std::move(why), std::move(hint)};
    }
};

// The member's commands on the top screen of a window, shared by the terminal display and
// the tests' screen driver so that both find views and act in one way. A command that names
// a missing, hidden or covered view, or that cannot be done, changes nothing and says why.
// Commands do not run the main loop afterwards; their callers do. Main thread only.
class ScreenCommands {
  public:
    explicit ScreenCommands(std::shared_ptr<Window> window);

    const ScreenReader& reader() const { return reader_; }
    const std::shared_ptr<Window>& window() const { return reader_.window(); }

    // A view by its path: an identifier on the top screen (inside the open sheet when there
    // is one), or LIST/ROW/identifier for a view inside the visible cell of that row of a
    // table or collection; a list inside such a cell continues the path
    // (LIST/ROW/LIST/ROW/identifier). Views inside cells are reached only that way.
    struct Lookup {
        std::shared_ptr<View> view;
        std::string error;
        std::string hint{};   // see CommandResult
        bool hidden = false;  // the view is there, but hidden
        explicit operator bool() const { return view != nullptr; }
    };
    Lookup find(std::string_view path) const;

    // Why a finger could not reach the view (named `path` in the reason) now, or done when it
    // could: the view and every ancestor must take touches (shown, user interaction on, a
    // control enabled), and no view that takes touches may lie in front of the centre of the
    // view's touchable part (its frame within all its superviews). tap, type, select, segment
    // and pick are refused with this reason and change nothing. The hint says what to do
    // about it: a view behind the busy overlay waits for the service's reply.
    static CommandResult touchRefused(const View& view, std::string_view path);

    // tap: a button or other control (touch-up-inside), a view with a tap gesture, or
    // `sheet/INDEX` for an action of the open sheet.
    CommandResult tap(std::string_view path);
    // Replaces the text of a field or text view as typed (with the editing events).
    CommandResult type(std::string_view path, const std::string& text);
    // Rows are counted through the sections of the list, from 0.
    CommandResult select(std::string_view path, int row);
    CommandResult scroll(std::string_view path, int row);
    CommandResult segment(std::string_view path, int index);
    CommandResult pick(std::string_view path, int component, int row);
    CommandResult tab(int index);
    // Answers the open image picker with the picture file. A file that is not a picture is
    // answered as such (the picker closes, having taken nothing) and reported as a failure.
    CommandResult image(const std::filesystem::path& file);
    // Lets time pass while the main loop runs: real time with the system clock, a manual
    // clock is advanced instead.
    CommandResult wait(double seconds);
    // Called while a wait lets real time pass, at its start and after each wake-up of the
    // main loop (the display follows the member's typing and redraws with it). It returns a
    // file descriptor whose input should also wake the wait (-1: none).
    void setWhileWaiting(std::function<int()> meanwhile) { whileWaiting_ = std::move(meanwhile); }
    // Ends the wait under way (wait, or scroll waiting for its page), as Ctrl-C ends a shell's
    // sleep; false when none is under way. Called from whileWaiting.
    bool interruptWait();
    // How long scroll waits, running the main loop, for a list that hid itself while the page
    // its last row asked for loads, to scroll on to the row once the page has come. The display
    // waits as long as for quiet; the tests' driver not at all (its cases settle themselves).
    void setPageWait(std::chrono::milliseconds limit) { pageWait_ = limit; }
    // What brings the tab bar, in the application's words: the hint of `tab` where no tab bar
    // is under the top screen (none when empty).
    void setTabBarHint(std::string hint) { tabBarHint_ = std::move(hint); }

    // Every path a command can name now, in reading order: the identifiers of the visible
    // views of the top screen, and LIST/ROW/ID for the views of the rows in view (further
    // down nested lists); while a sheet is open, its actions as sheet/INDEX.
    std::vector<std::string> paths() const;

    // The path on the screen nearest to `path` (a few letters off, as a typing slip), or "".
    std::string nearestPath(std::string_view path) const;

    // Runs a parsed command (show, help and quit do nothing here).
    CommandResult perform(const ScreenCommand& command);

    // The dump of the top screen, reporting the addresses opened since the last command
    // began (all of them before the first).
    std::string dump() const;
    std::vector<std::string> openedSinceLastCommand() const;

    static constexpr double longestWait = 3600;

  private:
    CommandResult performCommand(const ScreenCommand& command);
    Lookup findOnScreen(const std::string& identifier) const;
    // How the screen opens an image picker, for `image` with none open.
    std::string pickerHint() const;
    void beginCommand();
    // Runs the main loop in real time until `done` holds or the time passes (sooner at an
    // ending signal), calling whileWaiting meanwhile. Whether `done` holds.
    bool runFor(std::chrono::milliseconds span, const std::function<bool()>& done);
    CommandResult onListRow(std::string_view path, int row, std::string_view refusal, bool touches,
                            bool (*act)(ListView&, const IndexPath&));

    ScreenReader reader_;
    std::size_t urlMark_ = 0;
    std::function<int()> whileWaiting_;
    std::chrono::milliseconds pageWait_{0};
    std::string tabBarHint_;
    bool waiting_ = false;      // runFor is under way
    bool interrupted_ = false;  // and is to end
};

}  // namespace platform
