// The frame as the terminal shows it, and what to write to turn it into the next one.
#include "platform/display/DrawnFrame.h"

#include "platform/display/Quoting.h"

namespace platform {

namespace {

constexpr std::string_view eraseScreen = "\x1b[H\x1b[2J";
constexpr std::string_view eraseRowEnd = "\x1b[K";
constexpr std::string_view eraseBelow = "\x1b[J";

// Moves the cursor to the start of a row (from 0).
std::string rowStart(std::size_t row) {
    return "\x1b[" + std::to_string(row + 1) + ";1H";
}

}  // namespace

std::vector<DrawnFrame::Row> DrawnFrame::rowsOf(std::string_view frame, int columns) {
    std::vector<Row> rows;
    while (!frame.empty()) {
        const auto end = frame.find('\n');
        for (const auto row : wrappedRows(frame.substr(0, end), columns))
            rows.push_back({std::string(row), true});
        rows.back().wraps = false;
        if (end == std::string_view::npos) break;
        frame.remove_prefix(end + 1);
    }
    return rows;
}

std::string DrawnFrame::update(std::string_view frame, int rows, int columns) {
    auto next = rowsOf(frame, columns);
    const bool fits = rows > 0 && columns > 0 && next.size() < static_cast<std::size_t>(rows);
    std::string out;
    if (!known_ || !fits || rows != rows_ || columns != columns_) {
        out.append(eraseScreen).append(frame);
    } else {
        const auto width = static_cast<std::size_t>(columns);
        for (std::size_t first = 0, end = 0; first < next.size(); first = end) {
            // The line on rows first .. end - 1; the rows below the last frame held the
            // prompt's line, whatever it showed.
            bool same = true;
            for (end = first; end == first || next[end - 1].wraps; ++end)
                same = same && end < shown_.size() && shown_[end] == next[end];
            if (same) continue;
            // A terminal keeps a row's mark of a wrap when the row is written over: the row
            // that now ends the line is erased first, or a copy or a triple-click joins it
            // with the next.
            if (end - 1 < shown_.size() && shown_[end - 1].wraps)
                out.append(rowStart(end - 1)).append(eraseRowEnd);
            out += rowStart(first);
            for (std::size_t row = first; row < end; ++row) {
                out += next[row].text;
                const std::size_t now = columnCount(next[row].text);
                const std::size_t was = row < shown_.size() ? columnCount(shown_[row].text) : width;
                // What a shorter row leaves is cleared, and the column a wide character that
                // wraps leaves; a row filled to the last column needs nothing (and clearing
                // there would take its last character).
                if (now < width && (now < was || next[row].wraps)) out += eraseRowEnd;
            }
        }
        out += rowStart(next.size());
        out += eraseBelow;
    }
    shown_ = std::move(next);
    rows_ = rows;
    columns_ = columns;
    known_ = fits;
    return out;
}

}  // namespace platform
