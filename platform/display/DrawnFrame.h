#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The frame as the terminal shows it (the rows above the prompt's line, a line wider than the
// terminal on the rows it wraps to), and what to write to turn it into the next one: only the
// rows that changed, rewritten in place, as curses does. A countdown that ticks rewrites its
// one row, not the screen, so the terminal does not flicker. A changed line that wraps is
// written whole from its first row and left to wrap, so the terminal still knows its rows for
// one line (when text is selected or the window resized); a row that wrapped and now ends its
// line is erased before it is written, as a terminal keeps the mark of a wrap on a row written
// over.
//
// A frame is drawn whole, the screen cleared first, when what the terminal shows is not known:
// the first frame, one at another size, one after forget(), and after a frame whose rows left
// no row for the prompt's line (the terminal may have scrolled).
class DrawnFrame {
  public:
    // What to write to show `frame` (lines each ending in '\n') at a terminal `rows` high and
    // `columns` wide (0 when not known). Afterwards the cursor is at the start of the row
    // below the frame, and that row and those under it are blank: the prompt's line goes there.
    std::string update(std::string_view frame, int rows, int columns);
    // The terminal may no longer show what was drawn last (a resize, a suspension, Ctrl-L, the
    // prompt's line scrolled it): the next frame is drawn whole.
    void forget() { known_ = false; }
    // The rows of the frame drawn last: the row the prompt's line starts on.
    int height() const { return static_cast<int>(shown_.size()); }

    struct Row {
        std::string text;
        bool wraps = false;  // the line goes on on the next row
        bool operator==(const Row&) const = default;
    };
    // The terminal rows of a frame's lines at `columns`, each as the terminal shows it.
    static std::vector<Row> rowsOf(std::string_view frame, int columns);

  private:
    std::vector<Row> shown_;
    int rows_ = 0;
    int columns_ = 0;
    bool known_ = false;
};

}  // namespace platform
