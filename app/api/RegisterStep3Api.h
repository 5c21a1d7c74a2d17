#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "register_step_3": the registration itself, with the chosen hand and cost and the payment.
struct RegisterStep3Send {
    std::string req_type = "register_step_3";
    std::string token;
    std::string mail;
    std::string introducer;
    std::string hand;
    std::string name;
    std::string transaction;
    std::string approval;
    std::string cost;

    RegisterStep3Send(std::string mailText, std::string introducerText, std::string handText,
                      std::string nameText, std::string transactionText, std::string approvalText,
                      std::string costText);
    platform::json::Object toJson() const;
};

struct RegisterStep3Received : ReplyRecord {
    std::string message;

    void read(const ReplyFields& reply);
};

struct RegisterStep3Api {
    // Registration step 3 receives the reply asynchronously on the main queue through its
    // deliverRegisterStep3Reply and handleRegisterStep3Reply.
    template <class Screen>
    void request(const RegisterStep3Send& record, std::shared_ptr<Screen> screen) const {
        envelope::request<RegisterStep3Received>(record.toJson(), std::move(screen),
                                                 &Screen::deliverRegisterStep3Reply,
                                                 &Screen::handleRegisterStep3Reply);
    }
};
