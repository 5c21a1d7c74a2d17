#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "register_cost": the registration costs a newcomer chooses from in the last step.
struct RegisterCostSend {
    std::string req_type = "register_cost";
    std::string token;

    RegisterCostSend();
    platform::json::Object toJson() const;
};

// The count and every row value are taken only as strings, never as numbers.
struct RegisterCostReceived : ReplyRecord {
    std::string result_count;
    RowList result_table;  // rows of "id", "title" and "cost"

    void read(const ReplyFields& reply);
};

struct RegisterCostApi {
    // Registration step 3 receives the reply asynchronously on the main queue through its
    // deliverRegisterCostReply and handleRegisterCostReply.
    template <class Screen>
    void request(const RegisterCostSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<RegisterCostReceived>(record.toJson(), std::move(screen),
                                                &Screen::deliverRegisterCostReply,
                                                &Screen::handleRegisterCostReply);
    }
};
