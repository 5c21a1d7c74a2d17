#pragma once

// A page of a wallet history (withdrawals or transfers) as the service double serves it, for
// the program's cases that page through one.

#include <nlohmann/json.hpp>

#include <string>

#include "tests/support/ServiceDouble.h"

namespace wallethistory {

// `count` rows from row `first` (row i: amount 100 + i), of a history of `pages` pages. The
// rows carry the keys of both histories.
inline support::Reply page(int first, int count, int pages = 2) {
    nlohmann::json rows = nlohmann::json::array();
    for (int i = first; i < first + count; ++i)
        rows.push_back({{"date", "20261201" + std::to_string(100000 + i)},
                        {"amount", std::to_string(100 + i)},
                        {"type", "ERC20"},
                        {"status", "Paid"},
                        {"payment", "0x" + std::to_string(i)},
                        {"user", std::to_string(2000 + i) + "\nMember " + std::to_string(i)}});
    return support::Reply::json({{"ok", "true"},
                                 {"wallet", "250.5"},
                                 {"minimum", "10"},
                                 {"page_count", pages},
                                 {"result_count", count},
                                 {"result_table", rows},
                                 {"result", nlohmann::json::array()}});
}

}  // namespace wallethistory
