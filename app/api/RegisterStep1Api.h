#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "register_step_1": the introducer a newcomer registers under.
struct RegisterStep1Send {
    std::string req_type = "register_step_1";
    std::string token;
    std::string introducer;

    explicit RegisterStep1Send(std::string introducerText);
    platform::json::Object toJson() const;
};

struct RegisterStep1Received : ReplyRecord {
    std::string introducer_name;
    std::string introducer_mail;
    std::string allow_hand;

    void read(const ReplyFields& reply);
};

struct RegisterStep1Api {
    // Registration step 1 receives the reply asynchronously on the main queue through its
    // deliverRegisterStep1Reply and handleRegisterStep1Reply.
    template <class Screen>
    void request(const RegisterStep1Send& record, std::shared_ptr<Screen> screen) const {
        envelope::request<RegisterStep1Received>(record.toJson(), std::move(screen),
                                                 &Screen::deliverRegisterStep1Reply,
                                                 &Screen::handleRegisterStep1Reply);
    }
};
