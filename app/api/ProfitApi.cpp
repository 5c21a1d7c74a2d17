/*
 * Builds the request for one page of the profit history and reads the reply's totals, counts and
 * rows. Reading does not touch the ticket, which the request stamps on the reply.
 */
#include "app/api/ProfitApi.h"

#include <utility>

#include "app/api/DashboardApi.h"
#include "app/shell/StoredSettings.h"

ProfitSend::ProfitSend(std::string idText, std::string pageText, std::string offsetText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(idText)),
      page(std::move(pageText)),
      offset(std::move(offsetText)) {}

platform::json::Object ProfitSend::toJson() const {
    return {
        {"req_type", req_type}, {"token", token}, {"id", id}, {"page", page}, {"offset", offset}};
}

void ProfitReceived::read(const ReplyFields& reply) {
    reply.text("wallet", wallet);
    reply.text("total", total);
    reply.wholeNumber("page_count", page_count);
    // Kept as the service reported it: if it counts 10 rows and one has no date, result_table ends
    // with 9 while this stays "10".
    reply.wholeNumber("result_count", result_count);
    reply.table("result_table", result_table, [](ReplyFields::RowFields& row) {
        row.date("date", dateTimePattern());
        row.text("amount");
        row.text("detail_title");
        row.text("detail_text");
    });
    // The history and its popup need a row's date: a row without one is not shown.
    std::erase_if(result_table, [](const Row& row) { return !row.contains("date"); });
}
