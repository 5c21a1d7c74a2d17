#pragma once

#include <memory>
#include <string>

#include "app/api/WalletPage.h"
#include "app/screen/PagedList.h"

// "withdrawal": a page of the member's withdrawal history with the wallet's balance and the
// smallest amount that may be withdrawn.
struct WithdrawalSend {
    std::string req_type = "withdrawal";
    std::string token;
    std::string id;
    std::string page;
    std::string offset;

    WithdrawalSend(std::string idText, std::string pageText, std::string offsetText);
    platform::json::Object toJson() const;
};

// Rows of "date" (rewritten, a missing one left out), "amount", "type", "status" and
// "payment".
struct WithdrawalReceived : WalletPageReceived {
    void read(const ReplyFields& reply);
};

struct WithdrawalApi {
    // The withdrawal screen's first page: deliverWithdrawalReply, then handleWithdrawalReply
    // on the main queue.
    template <class Screen>
    void request(const WithdrawalSend& record, std::shared_ptr<Screen> screen,
                 PagedList::Ticket ticket) const {
        envelope::request<WithdrawalReceived>(
            record.toJson(), std::move(screen), &Screen::deliverWithdrawalReply,
            &Screen::handleWithdrawalReply, ticketStamp<WithdrawalReceived>(ticket));
    }
    // Further pages: deliverMoreWithdrawalReply and handleMoreWithdrawalReply.
    template <class Screen>
    void requestMore(const WithdrawalSend& record, std::shared_ptr<Screen> screen,
                     PagedList::Ticket ticket) const {
        envelope::request<WithdrawalReceived>(
            record.toJson(), std::move(screen), &Screen::deliverMoreWithdrawalReply,
            &Screen::handleMoreWithdrawalReply, ticketStamp<WithdrawalReceived>(ticket));
    }
};
