#include "platform/display/Pager.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display/Quoting.h"

namespace platform {

namespace {

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The terminal rows a line takes: its screen columns wrapped at `columns`.
int rowsOf(std::string_view line, int columns) {
    return rowCount(line, columns);
}

int rowsOf(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to,
           int columns) {
    int rows = 0;
    for (std::size_t i = from; i < to; ++i) rows += rowsOf(lines[i], columns);
    return rows;
}

// How many lines from `top` on fit in `rows` (at least one).
std::size_t fittingFrom(const std::vector<std::string_view>& lines, std::size_t top, int rows,
                        int columns) {
    std::size_t end = top;
    int used = 0;
    while (end < lines.size()) {
        used += rowsOf(lines[end], columns);
        if (used > rows && end > top) break;
        ++end;
    }
    return end - top;
}

// The first line of the window that ends with the screen's last line.
std::size_t lastTop(const std::vector<std::string_view>& lines, int rows, int columns) {
    std::size_t top = lines.size();
    int used = 0;
    while (top > 0) {
        used += rowsOf(lines[top - 1], columns);
        if (used > rows && top < lines.size()) break;
        --top;
    }
    return top;
}

// What a dump line shows over the screen: a toast, a busy indicator, an open sheet or alert
// (with its message and actions on the indented lines after it). Only the screen's own lines
// count (those without indent); views inside rows stay in their rows.
std::vector<bool> overTheScreen(const std::vector<std::string_view>& lines) {
    std::vector<bool> over(lines.size(), false);
    bool inSheet = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.starts_with("  ")) {
            over[i] = inSheet;
            continue;
        }
        inSheet = line.starts_with("sheet \"") || line.starts_with("alert \"");
        over[i] = inSheet || line.starts_with("toast ") || line.starts_with("busy ");
    }
    return over;
}

std::size_t indentOf(std::string_view line) {
    return std::min(line.find_first_not_of(' '), line.size());
}

// The identifier of a dump line `KIND identifier ...`: its second word.
std::string_view identifierOf(std::string_view line) {
    line.remove_prefix(indentOf(line));
    const auto space = line.find(' ');
    if (space == std::string_view::npos) return {};
    line.remove_prefix(space + 1);
    return line.substr(0, line.find(' '));
}

// The line of the dump that shows the view `path` names: ID among the screen's lines, then
// for LIST/ROW/... the row's line among the list's (two spaces further in) and the rest of
// the path among the row's views (four spaces further in than the row). The deepest line
// found, or nothing when the screen has no such view.
std::optional<std::size_t> lineOfView(const std::vector<std::string_view>& lines,
                                      std::string_view path) {
    std::optional<std::size_t> found;
    std::size_t from = 0;
    std::size_t to = lines.size();
    std::size_t indent = 0;
    auto nextPart = [&path] {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        return part;
    };
    while (!path.empty()) {
        const std::string_view id = nextPart();
        std::size_t view = from;
        while (view < to && !(indentOf(lines[view]) == indent && identifierOf(lines[view]) == id))
            ++view;
        if (view == to) break;
        found = view;
        if (path.empty()) break;
        const std::string rowStart =
            std::string(indent + 2, ' ') + "row " + std::string(nextPart()) + " ";
        std::size_t row = view + 1;
        while (row < to && indentOf(lines[row]) > indent && !lines[row].starts_with(rowStart))
            ++row;
        if (row == to || !lines[row].starts_with(rowStart)) break;
        found = row;
        from = row + 1;
        to = from;
        while (to < lines.size() && indentOf(lines[to]) > indent + 2) ++to;
        indent += 6;
    }
    return found;
}

// The screen a dump shows, as its first lines name it: `screen ClassName`, and under a tab bar
// `tab INDEX ClassName`.
std::string screenNamed(const std::vector<std::string_view>& lines) {
    std::string screen;
    for (std::size_t i = 0; i < lines.size() && i < 2; ++i)
        if (i == 0 || lines[i].starts_with("tab ")) screen.append(lines[i]).append("\n");
    return screen;
}

// The first line of a window `rows` high that has line `at` in its middle.
std::size_t topAround(const std::vector<std::string_view>& lines, std::size_t at, int rows,
                      int columns) {
    const int above = (rows - rowsOf(lines[at], columns)) / 2;
    std::size_t top = at;
    for (int used = 0; top > 0 && used + rowsOf(lines[top - 1], columns) <= above; --top)
        used += rowsOf(lines[top - 1], columns);
    return top;
}

int columnsOf(std::string_view text) {
    return static_cast<int>(columnCount(text));
}

}  // namespace

int Pager::promptRows(std::string_view line, int columns) {
    if (columns <= 0) return 1;
    std::string drawn(line);
    drawn += ' ';  // the cursor's place
    return rowCount(drawn, columns);
}

std::string Pager::frame(const std::string& screen, const std::string& reading,
                         const std::string& message, const std::string& listing, int rows,
                         int columns) {
    const int pages = std::exchange(pending_, 0);
    const bool startAtReading = std::exchange(toReading_, false);
    const bool startAtListing = std::exchange(toListing_, false);
    const std::string noteLine = note_.empty() ? std::string() : "-- " + note_ + " --\n";
    const auto screenLines = linesOf(screen);
    const auto readingLines = linesOf(reading);
    const auto messageLines = linesOf(message);
    const auto listingLines = linesOf(listing);
    framedScreen_ = screenNamed(screenLines);
    if (framedScreen_ != viewScreen_) view_.clear();
    if (rows <= 0 || columns <= 0) return screen + reading + noteLine + message + listing;
    const int messageRows = rowsOf(messageLines, 0, messageLines.size(), columns);
    const int listingRows = rowsOf(listingLines, 0, listingLines.size(), columns);
    // The prompt's line below everything.
    const int promptRows = Pager::promptRows(promptLine_, columns);
    if (rowsOf(screenLines, 0, screenLines.size(), columns) +
            rowsOf(readingLines, 0, readingLines.size(), columns) +
            (noteLine.empty() ? 0 : rowsOf(linesOf(noteLine).front(), columns)) + messageRows +
            listingRows + promptRows <=
        rows) {
        // The place is kept (the screen may grow again under help's text or a listing), and so
        // are the pages asked for: a list reloading under a reply's toast fits for a moment, and
        // the Page Down pressed then is for the screen that comes back.
        pending_ = pages;
        if (startAtReading && !readingLines.empty()) top_ = {Part::reading, 0};
        if (startAtListing && !listingLines.empty()) top_ = {Part::listing, 0};
        return screen + reading + noteLine + message + listing;
    }
    // What is over the screen leaves the window and stays in sight below the status line.
    std::vector<std::string_view> lines;
    std::vector<std::string_view> over;
    const auto isOver = overTheScreen(screenLines);
    for (std::size_t i = 0; i < screenLines.size(); ++i)
        (isOver[i] ? over : lines).push_back(screenLines[i]);
    const std::size_t readingStart = lines.size();
    lines.insert(lines.end(), readingLines.begin(), readingLines.end());
    const std::size_t listingStart = lines.size();
    const int overRows = rowsOf(over, 0, over.size(), columns);

    // One row: as many of its parts as fit, in order; at the narrowest, its first part cut.
    auto statusLine = [&](std::size_t first, std::size_t last, std::size_t count) {
        std::vector<std::string> parts = {"lines " + std::to_string(first) + "-" +
                                          std::to_string(last) + " of " + std::to_string(count)};
        if (last < count) parts.push_back(", more below");
        parts.push_back(" (Page Up, Page Down)");
        if (!note_.empty()) parts.push_back("; " + note_);
        std::string status;
        for (const auto& part : parts) {
            if (columnsOf("-- " + status + part + " --") > columns) break;
            status += part;
        }
        if (status.empty()) return std::string(wrappedRows(parts.front(), columns).front());
        return "-- " + status + " --";
    };
    const int statusRows = 1;
    // The window, above the status line, what is over the screen, the message and the prompt;
    // the listing beneath them too while the window keeps a line.
    int window = rows - overRows - messageRows - statusRows - promptRows;
    const bool listingPaged = listingRows > 0 && window - listingRows < 1;
    std::string beneath = message;
    if (listingPaged) {
        lines.insert(lines.end(), listingLines.begin(), listingLines.end());
    } else {
        window -= listingRows;
        beneath += listing;
    }
    window = std::max(1, window);
    const std::size_t last = lastTop(lines, window, columns);
    const bool hasReading = !readingLines.empty();
    if (startAtReading && hasReading) top_ = {Part::reading, 0};
    if (startAtListing && listingPaged) top_ = {Part::listing, 0};
    auto startOf = [&](Part part) {
        if (part == Part::reading) return static_cast<std::ptrdiff_t>(readingStart);
        if (part == Part::listing) return static_cast<std::ptrdiff_t>(listingStart);
        return std::ptrdiff_t{0};
    };
    std::size_t top = static_cast<std::size_t>(std::clamp(
        startOf(top_.part) + top_.line, std::ptrdiff_t{0}, static_cast<std::ptrdiff_t>(last)));
    for (int i = 0; i < pages && top < last; ++i)
        top = std::min(last, top + fittingFrom(lines, top, window, columns));
    for (int i = 0; i > pages && top > 0; --i) {
        // Back by the lines that fill a window ending just above the current one.
        int used = 0;
        std::size_t back = top;
        while (back > 0) {
            used += rowsOf(lines[back - 1], columns);
            if (used > window && back < top) break;
            --back;
        }
        top = back;
    }
    // The touched view's line in sight, unless the member has paged since.
    if (pages != 0) view_.clear();
    if (const auto at = view_.empty() ? std::nullopt : lineOfView(screenLines, view_);
        at && !isOver[*at]) {
        const auto line =
            *at - static_cast<std::size_t>(std::count(isOver.begin(), isOver.begin() + *at, true));
        if (line < top || line >= top + fittingFrom(lines, top, window, columns))
            top = std::min(last, topAround(lines, line, window, columns));
    }
    const std::size_t shown = fittingFrom(lines, top, window, columns);
    // Kept from the last part that begins in the window, so that it stays where it is drawn;
    // a place in a part this frame lacks (a listing beneath the window) waits for it.
    const bool partShown = top_.part == Part::screen ||
                           (top_.part == Part::reading && hasReading) ||
                           (top_.part == Part::listing && listingPaged);
    Part anchor = Part::screen;
    if (hasReading && readingStart < top + shown) anchor = Part::reading;
    if (listingPaged && listingStart < top + shown) anchor = Part::listing;
    if (partShown || pages != 0)
        top_ = {anchor, static_cast<std::ptrdiff_t>(top) - startOf(anchor)};
    std::string text;
    for (std::size_t i = top; i < top + shown; ++i) {
        // A line taller than the window alone shows the rows that fit: the frame still fits.
        std::string_view line = lines[i];
        if (const auto wrapped = wrappedRows(line, columns);
            std::cmp_greater(wrapped.size(), window)) {
            const auto end = wrapped[static_cast<std::size_t>(window - 1)];
            line = line.substr(0, static_cast<std::size_t>(end.data() + end.size() - line.data()));
        }
        text += line;
        text += '\n';
    }
    text += statusLine(top + 1, top + shown, lines.size()) + "\n";
    for (const auto line : over) {
        text += line;
        text += '\n';
    }
    return text + beneath;
}

std::string Pager::inColumns(const std::vector<std::string>& items, int columns) {
    if (items.empty()) return {};
    int widest = 0;
    for (const auto& item : items) widest = std::max(widest, columnsOf(item));
    const int width = widest + 2;
    const int count = static_cast<int>(items.size());
    int across = std::max(1, (std::max(columns, 1) + 2) / width);
    const int down = (count + across - 1) / across;
    across = (count + down - 1) / down;
    std::string text;
    for (int row = 0; row < down; ++row) {
        std::string line;
        for (int column = 0; column < across; ++column) {
            const int at = column * down + row;
            if (at >= count) break;
            const auto& item = items[static_cast<std::size_t>(at)];
            line += item;
            if (column + 1 < across && at + down < count)
                line.append(static_cast<std::size_t>(width - columnsOf(item)), ' ');
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace platform
