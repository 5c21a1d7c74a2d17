/*
 * Reads the keys both wallet histories share, leaving each row's own keys to the caller's `row`
 * rule.
 */
#include "app/api/WalletPage.h"

void WalletPageReceived::readPage(const ReplyFields& reply, const ReplyFields::RowRule& row) {
    reply.text("wallet", wallet);
    reply.text("minimum", minimum);
    reply.wholeNumber("page_count", page_count);
    reply.wholeNumber("result_count", result_count);
    reply.table("result_table", result_table, row);
}
