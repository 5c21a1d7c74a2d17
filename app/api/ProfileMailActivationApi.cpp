/*
 * Builds the activation request for a changed mail address, with the token read at construction.
 */
#include "app/api/ProfileMailActivationApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

// All three parameters are strings, so a swapped mail and activation would still compile.
ProfileMailActivationSend::ProfileMailActivationSend(std::string idText, std::string mailText,
                                                     std::string activationText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(idText)),
      mail(std::move(mailText)),
      activation(std::move(activationText)) {}

platform::json::Object ProfileMailActivationSend::toJson() const {
    return {{"req_type", req_type},
            {"token", token},
            {"id", id},
            {"mail", mail},
            {"activation", activation}};
}
