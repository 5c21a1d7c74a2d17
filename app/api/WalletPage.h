#pragma once

#include <string>

#include "app/api/Envelope.h"
#include "app/screen/PagedList.h"

// A page of either wallet history: the wallet's balance and the smallest amount it lets go
// (texts as sent), the page total and this page's row count (whole numbers), and the rows.
struct WalletPageReceived : ReplyRecord {
    static inline const std::string kDatePattern = "Y-m-d H:i:s";

    std::string wallet;
    std::string minimum;
    std::string page_count;
    std::string result_count;
    RowList result_table;
    PagedList::Ticket ticket;  // the page this reply answers

  protected:
    // The keys both histories share; `row` reads one row of the history's own keys.
    void readPage(const ReplyFields& reply, const ReplyFields::RowRule& row);
};
