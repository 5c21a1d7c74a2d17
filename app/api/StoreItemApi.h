#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "store_item": one application of the shop with its pictures.
struct StoreItemSend {
    std::string req_type = "store_item";
    std::string token;
    std::string id;
    std::string app;

    StoreItemSend(std::string id, std::string app);
    platform::json::Object toJson() const;
};

// "cost" is a number written as decimal text; `image_list_count` is taken only as text.
struct StoreItemReceived : ReplyRecord {
    std::string url;
    std::string id;
    std::string title;
    std::string text;
    std::string cost;
    std::string size;
    std::string added;
    std::string img_id;
    std::string img_ext;
    std::string image_list_count;
    RowList image_list;  // rows of "img_id" and "img_ext"

    void read(const ReplyFields& reply);
};

struct StoreItemApi {
    // The detail screen receives the reply synchronously on the main queue through its
    // deliverStoreItemReply and handleStoreItemReply.
    template <class Screen>
    void request(const StoreItemSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<StoreItemReceived>(record.toJson(), std::move(screen),
                                             &Screen::deliverStoreItemReply,
                                             &Screen::handleStoreItemReply);
    }
};
