/*
 * Builds the request to mail the payment information. The address comes first and the id second,
 * unlike the records that lead with the member's id.
 */
#include "app/api/SendApprovalApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

SendApprovalSend::SendApprovalSend(std::string mailText, std::string idText)
    : token(StoredSettings::read(StoredSettings::token)),
      mail(std::move(mailText)),
      id(std::move(idText)) {}

platform::json::Object SendApprovalSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"mail", mail}, {"id", id}};
}
