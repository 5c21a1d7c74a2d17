/*
 * Names one application for a member's download list: the member goes out as "id", the application
 * as "app".
 */
#include "app/api/StoreItemAddApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

StoreItemAddSend::StoreItemAddSend(std::string memberId, std::string itemId)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(memberId)),
      app(std::move(itemId)) {}

platform::json::Object StoreItemAddSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"id", id}, {"app", app}};
}
