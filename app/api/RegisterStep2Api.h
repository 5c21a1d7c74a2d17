#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "register_step_2": the newcomer's e-mail address for the introducer.
struct RegisterStep2Send {
    std::string req_type = "register_step_2";
    std::string token;
    std::string mail;
    std::string introducer;

    RegisterStep2Send(std::string mailText, std::string introducerText);
    platform::json::Object toJson() const;
};

struct RegisterStep2Received : ReplyRecord {
    // The status fields alone.
    void read(const ReplyFields&) {}
};

struct RegisterStep2Api {
    // Registration step 2 receives the reply asynchronously on the main queue through its
    // deliverRegisterStep2Reply and handleRegisterStep2Reply.
    template <class Screen>
    void request(const RegisterStep2Send& record, std::shared_ptr<Screen> screen) const {
        envelope::request<RegisterStep2Received>(record.toJson(), std::move(screen),
                                                 &Screen::deliverRegisterStep2Reply,
                                                 &Screen::handleRegisterStep2Reply);
    }
};
