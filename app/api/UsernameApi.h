#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "user_name": the name of the member `user` (an id as typed), for the transfer's recipient.
struct UsernameSend {
    std::string req_type = "user_name";
    std::string token;
    std::string id;
    std::string user;

    UsernameSend(std::string idText, std::string userText);
    platform::json::Object toJson() const;
};

struct UsernameReceived : ReplyRecord {
    std::string name;
    // Which of the screen's lookups this answers, so that only the newest one is shown.
    std::uint64_t lookup = 0;

    void read(const ReplyFields& reply);
};

struct UsernameApi {
    // The transfer screen: deliverUsernameReply, then handleUsernameReply on the main queue,
    // with the reply stamped with the lookup's number.
    template <class Screen>
    void request(const UsernameSend& record, std::shared_ptr<Screen> screen,
                 std::uint64_t lookup) const {
        envelope::request<UsernameReceived>(
            record.toJson(), std::move(screen), &Screen::deliverUsernameReply,
            &Screen::handleUsernameReply,
            [lookup](UsernameReceived& reply) { reply.lookup = lookup; });
    }
};
