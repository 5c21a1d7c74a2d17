#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What of a screen fits the member's terminal. A screen taller than the terminal is shown a
// window of lines at a time, followed by a status line that tells which lines are shown, that
// more follow below, and how to page; what is over the screen (a toast, a busy indicator, an
// open sheet or alert) is then taken out of the window and drawn below the status line, so it
// is in sight whichever lines the window shows. The message below (an error, completions) and
// the prompt's line stay in place beneath. Lines wider than the terminal take the rows they
// wrap to (screen columns counted: a wide character takes two, a combining mark none), and so
// does the prompt's line with the half-typed command. A list of completions too tall to stay
// beneath is paged with the screen instead.
class Pager {
  public:
    // The next frame starts at the screen's first line (a new command's screen); pages asked
    // for before are forgotten.
    void toTop() {
        top_ = {};
        pending_ = 0;
        toReading_ = false;
        toListing_ = false;
        view_.clear();
    }
    // The same, but the window shows the line of the view `path` names on the screen framed
    // last (ID, LIST/ROW for a row, LIST/ROW/ID for a view in a row, as commands name them; the
    // row's line when the view has none, the list's when the row has none): a command's screen
    // shows what it touched. The window starts at the first line when that line is in it, and
    // is moved to have the line in its middle whenever the line would be out of it, until the
    // member pages or another screen comes (a view of the same name there is another view).
    // "" is toTop().
    void toView(std::string path) {
        toTop();
        view_ = std::move(path);
        viewScreen_ = framedScreen_;
    }
    // The next frame starts at the first line of the text to read (help's text), when the
    // frame does not hold everything.
    void toReading() {
        toTop();
        toReading_ = true;
    }
    // The next frame starts at the first line of the list of completions, when it is paged
    // with the screen.
    void toListing() {
        toListing_ = true;
        view_.clear();
    }
    // Moves by whole windows when the next frame that does not fit is made: positive down,
    // negative up.
    void page(int windows) { pending_ += windows; }
    // A note the status line carries (the first screen names help); empty for none. With a
    // note, the status line is drawn even when everything fits.
    void setNote(std::string note) { note_ = std::move(note); }
    // The prompt's line as the editor draws it (the prompt and the half-typed command): the
    // frame leaves it the rows it takes. Empty counts as one row.
    void setPromptLine(std::string line) { promptLine_ = std::move(line); }
    // The rows the prompt's line takes at a terminal `columns` wide, the cursor's place after
    // it included (a line that fills its last row puts the cursor on the next).
    static int promptRows(std::string_view line, int columns);

    // The text to draw above the prompt at a terminal `rows` high and `columns` wide: the
    // screen, the text to read and the message as they are when they fit (or the size is
    // unknown), otherwise a window of the lines of the screen and the text to read, the line
    // `-- lines A-B of N (Page Up, Page Down) --` (`, more below` after N while lines follow
    // the window; one row, what does not fit left out from its end), the lines over the
    // screen, and the message. A line taller than the window alone shows the rows that fit.
    // All texts are lines each ending in '\n'.
    std::string frame(const std::string& screen, const std::string& message, int rows,
                      int columns) {
        return frame(screen, {}, message, rows, columns);
    }
    std::string frame(const std::string& screen, const std::string& reading,
                      const std::string& message, int rows, int columns) {
        return frame(screen, reading, message, {}, rows, columns);
    }
    // With a list of completions (`listing`), drawn after the message while it leaves the
    // window a line at least; a taller one is paged after the text to read instead.
    std::string frame(const std::string& screen, const std::string& reading,
                      const std::string& message, const std::string& listing, int rows,
                      int columns);

    // Items laid out in columns as a shell lists file names: down each column, then across,
    // two spaces apart, within `columns` (one column when an item is wider). Lines end in
    // '\n'.
    static std::string inColumns(const std::vector<std::string>& items, int columns);

  private:
    // Where the window starts, counted in lines from the first line of the last part that
    // begins in the window (the screen, the text to read, the listing; negative when the
    // window starts above that part), so that the text to read or the listing keeps its place
    // while the screen above it changes (a reply that comes meanwhile).
    enum class Part { screen, reading, listing };
    struct Place {
        Part part = Part::screen;
        std::ptrdiff_t line = 0;
    };
    Place top_;
    int pending_ = 0;
    bool toReading_ = false;
    bool toListing_ = false;
    std::string note_;
    std::string promptLine_;
    std::string view_;  // whose line the window shows, until the member pages
    std::string viewScreen_;
    // The screen framed last, as its first lines name it (`screen ...`, `tab ...`).
    std::string framedScreen_;
};

}  // namespace platform
