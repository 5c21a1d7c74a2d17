#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "send_approval": the payment information mailed to an address, for the member `id`
// ("0" while registering).
struct SendApprovalSend {
    std::string req_type = "send_approval";
    std::string token;
    std::string mail;
    std::string id;

    SendApprovalSend(std::string mailText, std::string idText);
    platform::json::Object toJson() const;
};

struct SendApprovalReceived : ReplyRecord {
    // The status fields alone.
    void read(const ReplyFields&) {}
};

struct SendApprovalApi {
    // The screen receives the reply through its deliverSendApprovalReply and
    // handleSendApprovalReply: registration step 3 asynchronously on the main queue, the plan
    // screens synchronously.
    template <class Screen>
    void request(const SendApprovalSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<SendApprovalReceived>(record.toJson(), std::move(screen),
                                                &Screen::deliverSendApprovalReply,
                                                &Screen::handleSendApprovalReply);
    }
};
