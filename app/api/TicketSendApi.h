#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "ticket_send": one message to support, with at most one picture.
struct TicketSendSend {
    std::string req_type = "ticket_send";
    std::string token;
    std::string id;
    std::string text;
    // The picture's PNG bytes as Base64 in 64-character lines, or "" (null): the text the
    // screen keeps, shared, not copied.
    envelope::SharedText attach;

    TicketSendSend(std::string id, std::string text, envelope::SharedText attach);
    envelope::RequestBody toJson() const;
};

// `result_count` is taken only as text; the rows are message rows as in "ticket".
struct TicketSendReceived : ReplyRecord {
    std::string result_count;
    RowList result_table;

    void read(const ReplyFields& reply);
};

struct TicketSendApi {
    // The support screen receives the reply synchronously on the main queue through its
    // deliverTicketSendReply and handleTicketSendReply.
    template <class Screen>
    void request(const TicketSendSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<TicketSendReceived>(record.toJson(), std::move(screen),
                                              &Screen::deliverTicketSendReply,
                                              &Screen::handleTicketSendReply);
    }
};
