#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"
#include "app/screen/PagedList.h"

// "ticket": one page of the member's conversation with support.
struct TicketSend {
    std::string req_type = "ticket";
    std::string token;
    std::string id;
    std::string page;
    std::string offset;

    TicketSend(std::string id, std::string page, std::string offset);
    platform::json::Object toJson() const;
};

// A message of the conversation, as both support replies carry it: "date" shown as
// "Y-m-d H:i:s", then "name", "text", "seen", "attach_img_id", "attach_img_ext",
// "header_img_id" and "header_img_ext" as sent.
void readMessageRow(ReplyFields::RowFields& row);

// `page_count` and `result_count` are whole numbers.
struct TicketReceived : ReplyRecord {
    std::string result_count;
    std::string page_count;
    RowList result_table;  // message rows
    PagedList::Ticket ticket;

    void read(const ReplyFields& reply);
};

struct TicketApi {
    // The first page reaches deliverTicketReply, a further page deliverMoreTicketReply; each
    // reply carries the ticket of its request.
    template <class Screen>
    void request(const TicketSend& record, PagedList::Ticket ticket,
                 std::shared_ptr<Screen> screen) const {
        envelope::request<TicketReceived>(record.toJson(), std::move(screen),
                                          &Screen::deliverTicketReply, &Screen::handleTicketReply,
                                          ticketStamp<TicketReceived>(ticket));
    }
    template <class Screen>
    void requestMore(const TicketSend& record, PagedList::Ticket ticket,
                     std::shared_ptr<Screen> screen) const {
        envelope::request<TicketReceived>(
            record.toJson(), std::move(screen), &Screen::deliverMoreTicketReply,
            &Screen::handleMoreTicketReply, ticketStamp<TicketReceived>(ticket));
    }
};
