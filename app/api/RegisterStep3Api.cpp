/*
 * Gathers the values collected during registration into one request with the stored token, and
 * reads a single message back.
 */
#include "app/api/RegisterStep3Api.h"

#include <utility>

#include "app/shell/StoredSettings.h"

// All seven parameters are strings, so only their position ties each one to its key. A further
// value has to be added to the fields, to this list in the order of the fields, and to toJson, or
// it never reaches the service.
RegisterStep3Send::RegisterStep3Send(std::string mailText, std::string introducerText,
                                     std::string handText, std::string nameText,
                                     std::string transactionText, std::string approvalText,
                                     std::string costText)
    : token(StoredSettings::read(StoredSettings::token)),
      mail(std::move(mailText)),
      introducer(std::move(introducerText)),
      hand(std::move(handText)),
      name(std::move(nameText)),
      transaction(std::move(transactionText)),
      approval(std::move(approvalText)),
      cost(std::move(costText)) {}

platform::json::Object RegisterStep3Send::toJson() const {
    return {{"req_type", req_type},       {"token", token},       {"mail", mail},
            {"introducer", introducer},   {"hand", hand},         {"name", name},
            {"transaction", transaction}, {"approval", approval}, {"cost", cost}};
}

void RegisterStep3Received::read(const ReplyFields& reply) {
    reply.text("message", message);
}
