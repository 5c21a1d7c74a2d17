#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "password": a new password is sent to the member's e-mail.
struct PasswordReminderSend {
    std::string req_type = "password";
    std::string token;
    std::string user;

    explicit PasswordReminderSend(std::string userText);
    platform::json::Object toJson() const;
};

struct PasswordReminderReceived : ReplyRecord {
    // The status fields alone.
    void read(const ReplyFields&) {}
};

struct PasswordReminderApi {
    // The password reminder receives the reply asynchronously on the main queue through its
    // deliverPasswordReminderReply and handlePasswordReminderReply.
    template <class Screen>
    void request(const PasswordReminderSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<PasswordReminderReceived>(record.toJson(), std::move(screen),
                                                    &Screen::deliverPasswordReminderReply,
                                                    &Screen::handlePasswordReminderReply);
    }
};
