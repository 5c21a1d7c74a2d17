/*
 * Builds the reminder request; the token is read from the settings at construction, so a record
 * keeps the one it began with.
 */
#include "app/api/UsernameReminderApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

UsernameReminderSend::UsernameReminderSend(std::string mailText)
    : token(StoredSettings::read(StoredSettings::token)), mail(std::move(mailText)) {}

platform::json::Object UsernameReminderSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"mail", mail}};
}
