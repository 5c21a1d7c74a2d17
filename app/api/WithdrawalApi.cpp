/*
 * Builds the request for one page of withdrawals, with the token read at construction, and reads
 * the reply through the shared page reader.
 */
#include "app/api/WithdrawalApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

WithdrawalSend::WithdrawalSend(std::string idText, std::string pageText, std::string offsetText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(idText)),
      page(std::move(pageText)),
      offset(std::move(offsetText)) {}

platform::json::Object WithdrawalSend::toJson() const {
    return {
        {"req_type", req_type}, {"token", token}, {"id", id}, {"page", page}, {"offset", offset}};
}

void WithdrawalReceived::read(const ReplyFields& reply) {
    readPage(reply, [](ReplyFields::RowFields& row) {
        // The date alone goes through a pattern; the other keys are taken as text.
        row.date("date", kDatePattern);
        row.text("amount");
        row.text("type");
        row.text("status");
        row.text("payment");
    });
}
