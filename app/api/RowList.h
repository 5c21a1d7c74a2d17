#pragma once

#include <map>
#include <string>
#include <vector>

// A table of a reply: rows of text values by key.
using Row = std::map<std::string, std::string>;
using RowList = std::vector<Row>;
