/*
 * Builds the profile information request from the edited texts, the member's id and the stored
 * token.
 */
#include "app/api/ProfileInformationApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

ProfileInformationSend::ProfileInformationSend(std::string idText, std::string nameText,
                                               std::string phoneText, std::string passText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(idText)),
      name(std::move(nameText)),
      phone(std::move(phoneText)),
      pass(std::move(passText)) {}

// The "pass" key is present even when its value is empty, which is how an edit without a new
// password goes out.
platform::json::Object ProfileInformationSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"id", id},
            {"name", name},         {"phone", phone}, {"pass", pass}};
}
