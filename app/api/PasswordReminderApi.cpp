/*
 * Builds the password reminder request from the caller's user text and the stored token, which is
 * read once, at construction.
 */
#include "app/api/PasswordReminderApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

PasswordReminderSend::PasswordReminderSend(std::string userText)
    : token(StoredSettings::read(StoredSettings::token)), user(std::move(userText)) {}

platform::json::Object PasswordReminderSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"user", user}};
}
