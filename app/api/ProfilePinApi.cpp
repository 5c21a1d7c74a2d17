/*
 * Builds the PIN request from the member's id, the current PIN and the token stored at
 * construction time.
 */
#include "app/api/ProfilePinApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

ProfilePinSend::ProfilePinSend(std::string idText, std::string pinText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(idText)),
      pin(std::move(pinText)) {}

platform::json::Object ProfilePinSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"id", id}, {"pin", pin}};
}
