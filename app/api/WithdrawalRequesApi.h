#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "withdrawal_request": a withdrawal of `amount` from the wallet `type` (the position of the
// chosen wallet, from 0).
struct WithdrawalRequesSend {
    std::string req_type = "withdrawal_request";
    std::string token;
    std::string id;
    std::string amount;
    std::string type;

    WithdrawalRequesSend(std::string idText, std::string amountText, std::string typeText);
    platform::json::Object toJson() const;
};

// The filed request's values as sent ("date" is not rewritten); the screen reads only the
// status fields.
struct WithdrawalRequesReceived : ReplyRecord {
    std::string date;
    std::string amount;
    std::string type;
    std::string status;
    std::string payment;

    void read(const ReplyFields& reply);
};

struct WithdrawalRequesApi {
    // The withdrawal screen: deliverWithdrawalRequestReply, then handleWithdrawalRequestReply
    // on the main queue.
    template <class Screen>
    void request(const WithdrawalRequesSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<WithdrawalRequesReceived>(record.toJson(), std::move(screen),
                                                    &Screen::deliverWithdrawalRequestReply,
                                                    &Screen::handleWithdrawalRequestReply);
    }
};
