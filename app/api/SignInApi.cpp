/*
 * Sends the user name and password just as they were given, beside the stored token, and takes
 * "id" and "type" from the reply as text.
 */
#include "app/api/SignInApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

SignInSend::SignInSend(std::string userText, std::string passText)
    : token(StoredSettings::read(StoredSettings::token)),
      user(std::move(userText)),
      pass(std::move(passText)) {}

platform::json::Object SignInSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"user", user}, {"pass", pass}};
}

void SignInReceived::read(const ReplyFields& reply) {
    reply.text("id", id);
    reply.text("type", type);
}
