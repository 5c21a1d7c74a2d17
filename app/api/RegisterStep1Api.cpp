/*
 * Sends the introducer's text to the service and takes three text values back. The token is copied
 * when the record is built, so a record kept across a token renewal still sends the old one.
 */
#include "app/api/RegisterStep1Api.h"

#include <utility>

#include "app/shell/StoredSettings.h"

RegisterStep1Send::RegisterStep1Send(std::string introducerText)
    : token(StoredSettings::read(StoredSettings::token)), introducer(std::move(introducerText)) {}

platform::json::Object RegisterStep1Send::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"introducer", introducer}};
}

void RegisterStep1Received::read(const ReplyFields& reply) {
    reply.text("introducer_name", introducer_name);
    reply.text("introducer_mail", introducer_mail);
    reply.text("allow_hand", allow_hand);
}
