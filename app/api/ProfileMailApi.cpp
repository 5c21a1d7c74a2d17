/*
 * Builds the request that starts a mail address change, joining the new address and the PIN with
 * the token stored at construction time.
 */
#include "app/api/ProfileMailApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

ProfileMailSend::ProfileMailSend(std::string idText, std::string mailText, std::string pinText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(idText)),
      mail(std::move(mailText)),
      pin(std::move(pinText)) {}

platform::json::Object ProfileMailSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"id", id}, {"mail", mail}, {"pin", pin}};
}
