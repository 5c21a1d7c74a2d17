#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"
#include "app/screen/PagedList.h"

// "store_list": one page of the applications on offer (type "0") or of the member's own
// download list (type "1"), with the download allowance and the page total.
struct StoreListSend {
    std::string req_type = "store_list";
    std::string token;
    std::string id;
    std::string type;
    std::string page;
    std::string offset;

    StoreListSend(std::string id, std::string page, std::string offset, std::string type);
    platform::json::Object toJson() const;
};

// `maximum`, `downloaded` and each row's "cost" are numbers written as decimal text;
// `page_count` and `result_count` whole numbers.
struct StoreListReceived : ReplyRecord {
    std::string maximum;
    std::string downloaded;
    std::string result_count;
    std::string page_count;
    RowList result_table;  // rows of "id", "title", "size", "cost", "added", "img_id", "img_ext"
    PagedList::Ticket ticket;

    void read(const ReplyFields& reply);
};

struct StoreListApi {
    // The first page reaches deliverStoreListReply, a further page deliverMoreStoreListReply;
    // each reply carries the ticket of its request.
    template <class Screen>
    void request(const StoreListSend& record, PagedList::Ticket ticket,
                 std::shared_ptr<Screen> screen) const {
        envelope::request<StoreListReceived>(
            record.toJson(), std::move(screen), &Screen::deliverStoreListReply,
            &Screen::handleStoreListReply, ticketStamp<StoreListReceived>(ticket));
    }
    template <class Screen>
    void requestMore(const StoreListSend& record, PagedList::Ticket ticket,
                     std::shared_ptr<Screen> screen) const {
        envelope::request<StoreListReceived>(
            record.toJson(), std::move(screen), &Screen::deliverMoreStoreListReply,
            &Screen::handleMoreStoreListReply, ticketStamp<StoreListReceived>(ticket));
    }
};
