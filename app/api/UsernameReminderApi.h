#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "username": the member's user name is sent to an e-mail address.
struct UsernameReminderSend {
    std::string req_type = "username";
    std::string token;
    std::string mail;

    explicit UsernameReminderSend(std::string mailText);
    platform::json::Object toJson() const;
};

struct UsernameReminderReceived : ReplyRecord {
    // The status fields alone.
    void read(const ReplyFields&) {}
};

struct UsernameReminderApi {
    // The user name reminder receives the reply asynchronously on the main queue through its
    // deliverUsernameReminderReply and handleUsernameReminderReply.
    template <class Screen>
    void request(const UsernameReminderSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<UsernameReminderReceived>(record.toJson(), std::move(screen),
                                                    &Screen::deliverUsernameReminderReply,
                                                    &Screen::handleUsernameReminderReply);
    }
};
