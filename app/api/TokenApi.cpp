/*
 * Signs the application in with the user name and password from the settings. The request carries
 * no token, since it is the one that obtains it.
 */
#include "app/api/TokenApi.h"

#include "app/shell/Functions.h"

TokenModelSend::TokenModelSend()
    : username(Functions::setting("username")), password(Functions::setting("password")) {}

platform::json::Object TokenModelSend::toJson() const {
    return {{"req_type", req_type}, {"username", username}, {"password", password}};
}

void TokenModelReceived::read(const ReplyFields& reply) {
    reply.text("token", token);
}
