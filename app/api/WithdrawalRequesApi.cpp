/*
 * Carries a withdrawal request as texts, with the token read from the settings at construction,
 * and reads the filed request back from the reply.
 */
#include "app/api/WithdrawalRequesApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

WithdrawalRequesSend::WithdrawalRequesSend(std::string idText, std::string amountText,
                                           std::string typeText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(idText)),
      amount(std::move(amountText)),
      type(std::move(typeText)) {}

platform::json::Object WithdrawalRequesSend::toJson() const {
    return {
        {"req_type", req_type}, {"token", token}, {"id", id}, {"amount", amount}, {"type", type}};
}

void WithdrawalRequesReceived::read(const ReplyFields& reply) {
    // Read as plain text, unlike a history row's date, which goes through kDatePattern.
    reply.text("date", date);
    reply.text("amount", amount);
    reply.text("type", type);
    reply.text("status", status);
    reply.text("payment", payment);
}
