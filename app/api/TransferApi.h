#pragma once

#include <memory>
#include <string>

#include "app/api/WalletPage.h"
#include "app/screen/PagedList.h"

// "transfer": a page of the member's transfer history with the wallet's balance and the
// smallest amount that may be transferred.
struct TransferSend {
    std::string req_type = "transfer";
    std::string token;
    std::string id;
    std::string page;
    std::string offset;

    TransferSend(std::string idText, std::string pageText, std::string offsetText);
    platform::json::Object toJson() const;
};

// Rows of at most "date" (rewritten, a missing one left out), "amount" and "user" (the
// two characters backslash and "n" become a line feed).
struct TransferReceived : WalletPageReceived {
    void read(const ReplyFields& reply);
};

struct TransferApi {
    // The transfer screen's first page: deliverTransferReply, then handleTransferReply on the
    // main queue.
    template <class Screen>
    void request(const TransferSend& record, std::shared_ptr<Screen> screen,
                 PagedList::Ticket ticket) const {
        envelope::request<TransferReceived>(
            record.toJson(), std::move(screen), &Screen::deliverTransferReply,
            &Screen::handleTransferReply, ticketStamp<TransferReceived>(ticket));
    }
    // Further pages: deliverMoreTransferReply and handleMoreTransferReply.
    template <class Screen>
    void requestMore(const TransferSend& record, std::shared_ptr<Screen> screen,
                     PagedList::Ticket ticket) const {
        envelope::request<TransferReceived>(
            record.toJson(), std::move(screen), &Screen::deliverMoreTransferReply,
            &Screen::handleMoreTransferReply, ticketStamp<TransferReceived>(ticket));
    }
};
