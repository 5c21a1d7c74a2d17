#pragma once

#include <map>
#include <string>
#include <vector>

// A table of a reply: rows of text values by key.
using Row = std::map<std::string, std::string>;
using RowList = std::vector<Row>;

// A row's value for a key; "" when the row lacks it.
inline const std::string& rowValue(const Row& row, const std::string& key) {
    static const std::string none;
    auto found = row.find(key);
    return found == row.end() ? none : found->second;
}
