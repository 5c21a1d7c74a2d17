/*
 * Requests one page of the support conversation and reads it into message rows. The ticket in the
 * received record is set by the request, not by read.
 */
#include "app/api/TicketApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

TicketSend::TicketSend(std::string memberId, std::string pageText, std::string offsetText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(memberId)),
      page(std::move(pageText)),
      offset(std::move(offsetText)) {}

platform::json::Object TicketSend::toJson() const {
    return {
        {"req_type", req_type}, {"token", token}, {"id", id}, {"page", page}, {"offset", offset}};
}

// Also reads the rows of the reply to a sent message, so a key added or dropped here changes both
// replies.
void readMessageRow(ReplyFields::RowFields& row) {
    row.date("date", "Y-m-d H:i:s");
    for (const char* key : {"name", "text", "seen", "attach_img_id", "attach_img_ext",
                            "header_img_id", "header_img_ext"})
        row.text(key);
}

void TicketReceived::read(const ReplyFields& reply) {
    reply.wholeNumber("page_count", page_count);
    reply.wholeNumber("result_count", result_count);
    reply.table("result_table", result_table, readMessageRow);
}
