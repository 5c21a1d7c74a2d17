/*
 * Sends a transfer out of a member's wallet and reads the resulting transfer back, with the amount
 * kept as text in both directions.
 */
#include "app/api/TransferRequestApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

// The amount comes before the recipient; as all three parameters are strings, a swapped pair would
// still compile.
TransferRequestSend::TransferRequestSend(std::string idText, std::string amountText,
                                         std::string userText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(idText)),
      amount(std::move(amountText)),
      user(std::move(userText)) {}

platform::json::Object TransferRequestSend::toJson() const {
    return {
        {"req_type", req_type}, {"token", token}, {"id", id}, {"amount", amount}, {"user", user}};
}

void TransferRequestReceived::read(const ReplyFields& reply) {
    reply.text("date", date);
    reply.text("amount", amount);
    reply.text("user", user);
}
