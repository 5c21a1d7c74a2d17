/*
 * Packs the address and the introducer with the stored token. Both parameters are plain strings,
 * so swapped arguments would compile and go out under each other's keys.
 */
#include "app/api/RegisterStep2Api.h"

#include <utility>

#include "app/shell/StoredSettings.h"

RegisterStep2Send::RegisterStep2Send(std::string mailText, std::string introducerText)
    : token(StoredSettings::read(StoredSettings::token)),
      mail(std::move(mailText)),
      introducer(std::move(introducerText)) {}

platform::json::Object RegisterStep2Send::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"mail", mail}, {"introducer", introducer}};
}
