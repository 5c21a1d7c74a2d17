/*
 * Replays a program's terminal output through libvterm and turns the resulting cells back into
 * lines of text. feed() cuts the bytes at printable runs and at the final byte of erasing or
 * cursor-placing sequences, and passes them on through write(), which keeps the count fed_. During
 * those writes libvterm calls into Callbacks, which keep the wrap marks, scroll counts and
 * alternate-screen flag in step with the cells. lines(), text(), cursorLine() and lineToCursor()
 * build on read(), which uses the wrap marks to join rows.
 */
#include "tests/support/TerminalScreen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdint>

#include "platform/display/Quoting.h"

namespace support {

namespace {

// The right half of a wide character, in libvterm's cells.
constexpr std::uint32_t wideRest = static_cast<std::uint32_t>(-1);

// An erased cell comes back with chars[0] at 0, while a written space holds ' '; written() and
// rowText() rely on that difference.
VTermScreenCell screenCell(const VTermScreen* screen, int row, int column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    return cell;
}

// Answers to the program's queries (none of ours asks) go nowhere.
void dropReplies(const char*, std::size_t, void*) {}

// Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and fail the
// comparison with 0x20.
bool printable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte != 0x7f;
}

}  // namespace

struct TerminalScreen::Callbacks {
    // A row's end written or erased: whatever wrapped from it no longer does.
    static int damaged(VTermRect rect, void* user) {
        auto* self = static_cast<TerminalScreen*>(user);
        // end_col is exclusive: on 80 columns, a change reaching column 79 has end_col 80 and
        // clears the mark, while one ending at column 78 leaves it.
        if (rect.end_col >= self->columns_)
            for (int row = rect.start_row; row < rect.end_row; ++row) self->wrapped_[row] = false;
        return 1;
    }
    // Whole rows moved (a scroll) take their wraps with them; a move within rows (inserted or
    // deleted characters) counts as a change of the cells it reaches.
    static int moved(VTermRect dest, VTermRect src, void* user) {
        auto* self = static_cast<TerminalScreen*>(user);
        // Returning 0 makes libvterm report the destination as damaged instead, so damaged()
        // decides about the marks.
        if (dest.start_col != 0 || dest.end_col != self->columns_ || src.start_col != 0 ||
            src.end_col != self->columns_)
            return 0;
        // Source and destination rows can overlap, so marks are read from the old vector and
        // placed in a copy. Scrolling up by one takes the mark of row 5 to row 4.
        std::vector<bool> wrapped = self->wrapped_;
        for (int i = 0; i < src.end_row - src.start_row; ++i)
            wrapped[dest.start_row + i] = self->wrapped_[src.start_row + i];
        self->wrapped_ = std::move(wrapped);
        // An upward move of the screen down to its bottom row: with src.start_row 3, three rows
        // leave the top, yet scrolls_ rises by one. writeText() compares scrolls_ to notice a wrap
        // on the bottom row.
        if (dest.start_row == 0 && src.start_row > 0 && src.end_row == self->rows_) {
            self->scrolledOff_ += src.start_row;
            ++self->scrolls_;
        }
        return 1;
    }
    static int property(VTermProp property, VTermValue* value, void* user) {
        if (property == VTERM_PROP_ALTSCREEN)
            static_cast<TerminalScreen*>(user)->alternate_ = value->boolean != 0;
        return 1;
    }
};

TerminalScreen::TerminalScreen(int rows, int columns)
    : rows_(rows), columns_(columns), wrapped_(static_cast<std::size_t>(rows)) {
    terminal_ = vterm_new(rows, columns);
    vterm_set_utf8(terminal_, 1);
    vterm_output_set_callback(terminal_, &dropReplies, nullptr);
    screen_ = vterm_obtain_screen(terminal_);
    // Static because libvterm keeps the pointer rather than a copy. The entries are positional,
    // and a null one leaves that event unhandled.
    static const VTermScreenCallbacks callbacks = {&Callbacks::damaged,
                                                   &Callbacks::moved,
                                                   nullptr,
                                                   &Callbacks::property,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr};
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    // The reset prepares the screen for use, and comes after the callbacks are set so that they
    // hear of what it changes.
    vterm_screen_reset(screen_, 1);
}

TerminalScreen::~TerminalScreen() {
    // Frees the screen too, which belongs to the terminal.
    vterm_free(terminal_);
}

void TerminalScreen::resize(int rows, int columns) {
    // The new sizes and a mark vector of the new length must be in place before vterm_set_size(),
    // which can call back into code that indexes by them. All wrap marks are forgotten here.
    rows_ = rows;
    columns_ = columns;
    wrapped_.assign(static_cast<std::size_t>(rows), false);
    vterm_set_size(terminal_, rows, columns);
}

void TerminalScreen::write(std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(terminal_, bytes.data(), bytes.size());
    fed_ += bytes.size();
}

// On 80 columns with the cursor at column 70, 8 bytes go in at once (78 < 79), but 9 go in singly
// so that each cursor step can be checked.
void TerminalScreen::writeText(std::string_view text) {
    // Text that ends before the row's last column cannot wrap (a byte takes a column at most).
    if (cursor().column + static_cast<int>(text.size()) < columns_ - 1) return write(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Cursor before = cursor();
        const int scrolls = scrolls_;
        write(text.substr(i, 1));
        // The run holds no line feed, so a cursor one row lower means a wrap. On the bottom row
        // the screen scrolls instead and the row number stays, which the scroll count reveals.
        // Either way the row just left is now above the cursor. Marking waits until after the
        // write, whose callbacks may clear or shift marks.
        const Cursor after = cursor();
        if (after.row == before.row + 1 || (scrolls_ != scrolls && after.row == before.row))
            wrapped_[static_cast<std::size_t>(after.row - 1)] = true;
    }
}

// escape_ and parameters_ outlive the call, so a sequence split between two feeds is still
// recognised. The last flush hands over even an unfinished sequence, as libvterm keeps its own
// parsing state.
void TerminalScreen::feed(std::string_view bytes) {
    // Printable runs are watched for wraps; what the screen shows is kept when a frame begins
    // (the cursor placed, CSI H, or the display erased, CSI J, CSI 2 J, for the first time
    // since a frame ended with an erasure); libvterm takes everything.
    std::size_t from = 0;
    auto flush = [&](std::size_t to) {
        write(bytes.substr(from, to - from));
        from = to;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (escape_ == Escape::none && printable(c)) {
            flush(i);
            std::size_t end = i;
            while (end < bytes.size() && printable(bytes[end])) ++end;
            writeText(bytes.substr(i, end - i));
            from = end;
            // The loop's increment then lands on end, the first byte not yet examined.
            i = end - 1;
            continue;
        }
        if (c == '\x1b') {
            escape_ = Escape::started;
            continue;
        }
        if (escape_ == Escape::started) {
            escape_ = c == '[' ? Escape::control : Escape::none;
            parameters_.clear();
            continue;
        }
        if (escape_ != Escape::control) continue;
        if (c < 0x40 || c > 0x7e) {
            parameters_ += c;
            continue;
        }
        escape_ = Escape::none;
        // Sequences with other parameter characters, such as a leading '?', still reach libvterm
        // but do not begin a frame.
        const bool plain = parameters_.find_first_not_of("0123456789;") == std::string::npos;
        const bool erases = c == 'J';
        if (!plain || (!erases && c != 'H' && c != 'f')) continue;
        // Stops short of the final byte: libvterm has not acted on the sequence yet, so text()
        // still reads the picture it is about to change.
        flush(i);
        if (erasedSinceSeen_) seen_.push_back({fed_, text()});
        erasedSinceSeen_ = false;
        flush(i + 1);
        if (!erases) continue;
        // Taken after the final byte went in: for "ab", ESC, "[2J" fed to a new screen, this is 6.
        lastErasure_ = fed_;
        erasedSinceSeen_ = true;
        // A bare CSI J may leave rows above the cursor in place, so it keeps the count.
        if (parameters_ == "2" || parameters_ == "3") scrolledOff_ = 0;
    }
    flush(bytes.size());
}

TerminalScreen::Cursor TerminalScreen::cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return {position.row, position.col};
}

int TerminalScreen::cursorRow() const {
    return cursor().row;
}

int TerminalScreen::cursorColumn() const {
    return cursor().column;
}

bool TerminalScreen::written(int row, int column) const {
    return screenCell(screen_, row, column).chars[0] != 0;
}

int TerminalScreen::lastRow() const {
    const int cursorRow = cursor().row;
    // Searches upwards from the bottom and stops at the cursor's row, so the result is at least
    // that row, even on an empty screen.
    for (int row = rows_ - 1; row > cursorRow; --row)
        for (int column = 0; column < columns_; ++column)
            if (written(row, column)) return row;
    return cursorRow;
}

std::string TerminalScreen::rowText(int row, int keepTo, int cursor,
                                    std::size_t* beforeCursor) const {
    std::string text;
    std::size_t kept = 0;
    for (int column = 0; column < columns_; ++column) {
        // Noted before the cell is appended, as a byte offset: after one two-byte character in
        // column 0, a cursor in column 1 gives 2.
        if (column == cursor && beforeCursor) *beforeCursor = text.size();
        const auto cell = screenCell(screen_, row, column);
        if (cell.chars[0] == wideRest) continue;
        if (cell.chars[0] == 0) {
            text += ' ';
        } else {
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
                platform::appendUtf8CodePoint(text, cell.chars[i]);
        }
        const bool blank = cell.chars[0] == 0 || cell.chars[0] == ' ';
        // kept moves past blanks only when text follows or keepTo covers them: "ab" with keepTo 3
        // becomes "ab ", and with keepTo 0 stays "ab".
        if (!blank || column < keepTo) kept = text.size();
    }
    if (cursor >= columns_ && beforeCursor) *beforeCursor = text.size();
    text.resize(kept);
    // The offset may lie in blanks just cut off, so it is held to the text's end.
    if (beforeCursor) *beforeCursor = std::min(*beforeCursor, kept);
    return text;
}

TerminalScreen::Reading TerminalScreen::read() const {
    const Cursor at = cursor();
    const int last = lastRow();
    Reading reading;
    reading.lines.emplace_back();
    for (int row = 0; row <= last; ++row) {
        // The last row cannot be joined, as no row follows it in the reading.
        const bool joined = row < last && wrapped_[static_cast<std::size_t>(row)];
        int keepTo = row == at.row ? at.column : 0;
        // A row that wrapped keeps its text to its last character, spaces included.
        for (int column = columns_ - 1; joined && column >= 0; --column)
            if (written(row, column)) {
                keepTo = std::max(keepTo, column + 1);
                break;
            }
        std::size_t before = 0;
        const std::string text = rowText(row, keepTo, at.column, row == at.row ? &before : nullptr);
        if (row == at.row) {
            reading.cursorLine = reading.lines.size() - 1;
            // Bytes from earlier rows of the same line count as well: after a full row of 80 ASCII
            // characters that wrapped, a cursor at column 5 gives 85.
            reading.cursorAt = reading.lines.back().size() + before;
        }
        reading.lines.back() += text;
        if (!joined && row < last) reading.lines.emplace_back();
    }
    return reading;
}

std::vector<std::string> TerminalScreen::lines() const {
    return read().lines;
}

std::string TerminalScreen::text() const {
    const auto lines = read().lines;
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

std::string TerminalScreen::cursorLine() const {
    const auto reading = read();
    // The index is valid because read() goes down at least to the cursor's row.
    return reading.lines[reading.cursorLine];
}

std::string TerminalScreen::lineToCursor() const {
    const auto reading = read();
    return reading.lines[reading.cursorLine].substr(0, reading.cursorAt);
}

std::string TerminalScreen::seenSince(std::size_t from) const {
    std::string texts;
    for (const auto& seen : seen_)
        if (seen.at >= from) texts += seen.text + "\r\n";
    return texts + text();
}

int TerminalScreen::rowsUsed() const {
    // lastRow() counts from 0: with 3 rows scrolled off and row 23 the last, the result is 27.
    return scrolledOff_ + lastRow() + 1;
}

}  // namespace support
