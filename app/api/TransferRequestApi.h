#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "transfer_request": `amount` from the member's wallet to the member `user`, both as typed.
struct TransferRequestSend {
    std::string req_type = "transfer_request";
    std::string token;
    std::string id;
    std::string amount;
    std::string user;

    TransferRequestSend(std::string idText, std::string amountText, std::string userText);
    platform::json::Object toJson() const;
};

// The transfer's values as sent ("date" is not rewritten); the screen reads only the status
// fields.
struct TransferRequestReceived : ReplyRecord {
    std::string date;
    std::string amount;
    std::string user;

    void read(const ReplyFields& reply);
};

struct TransferRequestApi {
    // The transfer screen: deliverTransferRequestReply, then handleTransferRequestReply on
    // the main queue.
    template <class Screen>
    void request(const TransferRequestSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<TransferRequestReceived>(record.toJson(), std::move(screen),
                                                   &Screen::deliverTransferRequestReply,
                                                   &Screen::handleTransferRequestReply);
    }
};
