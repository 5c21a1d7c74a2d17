/*
 * Holds the bodies and the reply reading that the plan requests share. A request type supplies its
 * req_type and payment; PlanSetSend extends the payment body with user rows.
 */
#include "app/api/PlanPayment.h"

#include <utility>

#include "app/shell/StoredSettings.h"

PlanPaymentSend::PlanPaymentSend(std::string reqType, PlanPayment payment)
    : req_type(std::move(reqType)),
      token(StoredSettings::read(StoredSettings::token)),
      id(std::move(payment.id)),
      plan(std::move(payment.plan)),
      way(std::move(payment.way)),
      transaction(std::move(payment.transaction)),
      approval(std::move(payment.approval)) {}

platform::json::Object PlanPaymentSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"id", id},
            {"plan", plan},         {"way", way},     {"transaction", transaction},
            {"approval", approval}};
}

PlanSetSend::PlanSetSend(std::string reqType, PlanPayment payment, RowList users)
    : PlanPaymentSend(std::move(reqType), std::move(payment)), user(std::move(users)) {}

// Hides the base toJson rather than overriding it: called through a PlanPaymentSend reference, the
// base version would run and "user" would be missing.
platform::json::Object PlanSetSend::toJson() const {
    auto body = PlanPaymentSend::toJson();
    // Made an array before the loop, because with no rows nothing else would give it that type.
    auto rows = platform::json::Object::array();
    for (const Row& row : user) {
        auto object = platform::json::Object::object();
        for (const auto& [key, value] : row) object[key] = value;
        rows.push_back(std::move(object));
    }
    body["user"] = std::move(rows);
    return body;
}

void PlanReplyRecord::read(const ReplyFields& reply) {
    reply.text("message", message);
}
