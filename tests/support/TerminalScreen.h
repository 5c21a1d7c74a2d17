#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace support {

// What a person sees on a terminal that is sent the bytes a program writes to it: an xterm's
// screen, emulated by libvterm (both screens, the alternate one included; cursor moves,
// erasing, insertion, wrapping at the right margin, scrolling at the bottom). Tests read
// frames from it, whether the program draws them whole or rewrites rows in place.
//
// Lines read back as they were written: text that ran past the last column and wrapped onto
// the next row is one line, until that row's end is written again or erased (libvterm keeps
// no mark of a wrap: it is seen happen, as a character lands on the next row).
class TerminalScreen {
  public:
    TerminalScreen(int rows, int columns);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    void feed(std::string_view bytes);
    // The terminal takes a new size (the text stays where it was, cut at the new edges).
    void resize(int rows, int columns);

    // The screen's lines, down to the last row written or the cursor's: trailing blanks left
    // out, but the cursor's line kept up to the cursor.
    std::vector<std::string> lines() const;
    // The same lines joined by "\r\n", as a program's frame reads in its output.
    std::string text() const;
    // The line the cursor is on, whole, and up to the cursor.
    std::string cursorLine() const;
    std::string lineToCursor() const;
    int cursorRow() const;
    int cursorColumn() const;
    bool alternate() const { return alternate_; }

    // What the screen showed since `from` (bytes fed) each time a frame began (the cursor
    // placed or the display erased first after an erasure), then what it shows now, one after
    // the other: every frame a program drew, in turn, as it stood when the next one began.
    std::string seenSince(std::size_t from) const;

    // The bytes fed so far.
    std::size_t fed() const { return fed_; }
    // Where the display was last erased (a program starts or ends each frame it draws with
    // that), in bytes fed up to and including the erasing sequence; nothing before the first.
    std::optional<std::size_t> lastErasure() const { return lastErasure_; }
    // The rows the screen's text takes: down to the last row written or the cursor's, plus
    // the rows scrolled off its top since the display was last erased whole (a frame taller
    // than the terminal pushes its first lines off).
    int rowsUsed() const;

  private:
    struct Cursor {
        int row = 0;
        int column = 0;
    };
    Cursor cursor() const;
    bool written(int row, int column) const;
    int lastRow() const;
    // A row's text: wide characters once, combining marks with their base, gaps as spaces,
    // trailing blanks left out but those before column `keepTo`; with `beforeCursor`, the
    // bytes of the text before column `cursor` go there.
    std::string rowText(int row, int keepTo, int cursor = 0,
                        std::size_t* beforeCursor = nullptr) const;
    struct Reading {
        std::vector<std::string> lines;
        std::size_t cursorLine = 0;  // the line the cursor is on
        std::size_t cursorAt = 0;    // the bytes of that line before the cursor
    };
    Reading read() const;
    void write(std::string_view bytes);
    // Printable text, watched for a character that wraps onto the next row.
    void writeText(std::string_view text);
    // libvterm's callbacks: cells changed, rows moved, the alternate screen came or went.
    struct Callbacks;
    friend struct Callbacks;

    VTerm* terminal_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_ = 0;
    int columns_ = 0;
    bool alternate_ = false;
    // Rows whose text wrapped onto the next one.
    std::vector<bool> wrapped_;
    std::size_t fed_ = 0;
    std::optional<std::size_t> lastErasure_;
    int scrolls_ = 0;  // of the whole screen, ever
    int scrolledOff_ = 0;
    struct Seen {
        std::size_t at = 0;  // bytes fed when it was erased
        std::string text;
    };
    std::vector<Seen> seen_;
    bool erasedSinceSeen_ = false;
    // An escape sequence under way at the end of what was fed, and a control sequence's
    // parameters so far.
    enum class Escape { none, started, control } escape_ = Escape::none;
    std::string parameters_;
};

}  // namespace support
