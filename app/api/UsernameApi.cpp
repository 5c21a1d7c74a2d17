/*
 * Builds the lookup of a recipient's name, reading the stored token when the record is made, and
 * takes "name" from the reply.
 */
#include "app/api/UsernameApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

UsernameSend::UsernameSend(std::string idText, std::string userText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(idText)),
      user(std::move(userText)) {}

platform::json::Object UsernameSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"id", id}, {"user", user}};
}

void UsernameReceived::read(const ReplyFields& reply) {
    reply.text("name", name);
}
