#pragma once

#include <compare>
#include <ostream>

namespace platform {

// A row of a table or an item of a collection within its section.
struct IndexPath {
    int row = 0;
    int section = 0;

    constexpr IndexPath() = default;
    constexpr IndexPath(int row_, int section_ = 0) : row(row_), section(section_) {}  // NOLINT
    static constexpr IndexPath forRow(int row, int section = 0) { return {row, section}; }
    static constexpr IndexPath forItem(int item, int section = 0) { return {item, section}; }

    // Collections call the row an item.
    constexpr int item() const { return row; }

    friend constexpr bool operator==(const IndexPath&, const IndexPath&) = default;
    friend constexpr std::strong_ordering operator<=>(const IndexPath& l, const IndexPath& r) {
        if (auto c = l.section <=> r.section; c != 0) return c;
        return l.row <=> r.row;
    }
};

inline std::ostream& operator<<(std::ostream& out, const IndexPath& p) {
    return out << "[" << p.section << "," << p.row << "]";
}

}  // namespace platform
