#include "platform/display/Pager.h"

#include <algorithm>
#include <string_view>
#include <vector>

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

// The terminal rows a line takes: its characters (UTF-8 code points) wrapped at `columns`.
int rowsOf(std::string_view line, int columns) {
    const auto characters = std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    return std::max<int>(1, static_cast<int>((characters + columns - 1) / columns));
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

}  // namespace

std::string Pager::frame(const std::string& screen, const std::string& message, int rows,
                         int columns) {
    const int pages = std::exchange(pending_, 0);
    const auto lines = linesOf(screen);
    if (rows <= 0 || columns <= 0) return screen + message;
    const int messageRows = rowsOf(linesOf(message), 0, linesOf(message).size(), columns);
    // The prompt's line below everything.
    if (rowsOf(lines, 0, lines.size(), columns) + messageRows + 1 <= rows) {
        top_ = 0;
        return screen + message;
    }
    // The window, above the line that tells where it is, the message and the prompt.
    const int window = std::max(1, rows - messageRows - 2);
    const std::size_t last = lastTop(lines, window, columns);
    top_ = std::min(top_, last);
    for (int i = 0; i < pages && top_ < last; ++i)
        top_ = std::min(last, top_ + fittingFrom(lines, top_, window, columns));
    for (int i = 0; i > pages && top_ > 0; --i) {
        // Back by the lines that fill a window ending just above the current one.
        int used = 0;
        std::size_t top = top_;
        while (top > 0) {
            used += rowsOf(lines[top - 1], columns);
            if (used > window && top < top_) break;
            --top;
        }
        top_ = top;
    }
    const std::size_t shown = fittingFrom(lines, top_, window, columns);
    std::string text;
    for (std::size_t i = top_; i < top_ + shown; ++i) {
        text += lines[i];
        text += '\n';
    }
    text += "-- lines " + std::to_string(top_ + 1) + "-" + std::to_string(top_ + shown) + " of " +
            std::to_string(lines.size()) + " (Page Up, Page Down) --\n";
    return text + message;
}

}  // namespace platform
