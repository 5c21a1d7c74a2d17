#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"
#include "app/screen/PagedList.h"

// "profit": one page of the member's profits history, with the wallet and total profit.
struct ProfitSend {
    std::string req_type = "profit";
    std::string token;
    std::string id;
    std::string page;
    std::string offset;

    // With the stored token, read when the record is made.
    ProfitSend(std::string idText, std::string pageText, std::string offsetText);
    platform::json::Object toJson() const;
};

// The counts are whole numbers; every row carries "date" (a row without one is left out),
// and "amount", "detail_title" and "detail_text" when the service sent them as text.
struct ProfitReceived : ReplyRecord {
    std::string total;
    std::string wallet;
    std::string result_count;
    std::string page_count;
    RowList result_table;

    PagedList::Ticket ticket;  // the page this reply answers

    void read(const ReplyFields& reply);
};

struct ProfitApi {
    // The first page reaches the profits screen through deliverProfitReply and
    // handleProfitReply, a further page through deliverMoreProfitReply and
    // handleMoreProfitReply; each reply carries the ticket of its request.
    template <class Screen>
    void requestFirst(const ProfitSend& record, std::shared_ptr<Screen> screen,
                      PagedList::Ticket ticket) const {
        envelope::request<ProfitReceived>(record.toJson(), std::move(screen),
                                          &Screen::deliverProfitReply, &Screen::handleProfitReply,
                                          ticketStamp<ProfitReceived>(ticket));
    }
    template <class Screen>
    void requestMore(const ProfitSend& record, std::shared_ptr<Screen> screen,
                     PagedList::Ticket ticket) const {
        envelope::request<ProfitReceived>(
            record.toJson(), std::move(screen), &Screen::deliverMoreProfitReply,
            &Screen::handleMoreProfitReply, ticketStamp<ProfitReceived>(ticket));
    }
};
