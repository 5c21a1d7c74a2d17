/*
 * Builds the TRC20 wallet address request with the stored token.
 */
#include "app/api/ProfileTrc20Api.h"

#include <utility>

#include "app/shell/StoredSettings.h"

ProfileTrc20Send::ProfileTrc20Send(std::string idText, std::string addressText, std::string pinText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(idText)),
      address(std::move(addressText)),
      pin(std::move(pinText)) {}

// The address goes under the plain key "address", so only req_type tells the wallet kind.
platform::json::Object ProfileTrc20Send::toJson() const {
    return {
        {"req_type", req_type}, {"token", token}, {"id", id}, {"address", address}, {"pin", pin}};
}
