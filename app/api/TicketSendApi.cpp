/*
 * Sends one message with its optional picture, and reads the answer with the row reader of the
 * conversation pages, so that both yield rows of the same shape.
 */
#include "app/api/TicketSendApi.h"

#include <utility>

#include "app/api/TicketApi.h"
#include "app/shell/StoredSettings.h"

TicketSendSend::TicketSendSend(std::string memberId, std::string message,
                               envelope::SharedText picture)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(memberId)),
      text(std::move(message)),
      attach(std::move(picture)) {}

// The picture stays out of the JSON object and is handed over beside it under its key "attach", as
// shared text.
envelope::RequestBody TicketSendSend::toJson() const {
    return {
        {{"req_type", req_type}, {"token", token}, {"id", id}, {"text", text}}, "attach", attach};
}

void TicketSendReceived::read(const ReplyFields& reply) {
    reply.text("result_count", result_count);
    reply.table("result_table", result_table, readMessageRow);
}
