#pragma once

#include <cstddef>
#include <string>

namespace platform {

// What of a screen fits the member's terminal. A screen taller than the terminal is shown a
// window of lines at a time, followed by a line that tells which lines are shown and how to
// page; the message below it (an error, help, completions) and the prompt's line stay in place
// beneath. Lines wider than the terminal take the rows they wrap to (characters counted).
class Pager {
  public:
    // The next frame starts at the screen's first line (a new command's screen); pages asked
    // for before are forgotten.
    void toTop() {
        top_ = 0;
        pending_ = 0;
    }
    // Moves by whole windows when the next frame is made: positive down, negative up.
    void page(int windows) { pending_ += windows; }

    // The text to draw above the prompt at a terminal `rows` high and `columns` wide: the
    // screen and the message as they are when they fit (or the size is unknown), otherwise a
    // window of the screen's lines, the line `-- lines A-B of N (Page Up, Page Down) --` and
    // the message. `screen` and `message` are lines each ending in '\n'.
    std::string frame(const std::string& screen, const std::string& message, int rows, int columns);

  private:
    std::size_t top_ = 0;
    int pending_ = 0;
};

}  // namespace platform
