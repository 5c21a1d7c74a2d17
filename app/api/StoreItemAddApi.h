#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "store_item_add": puts one application into the member's download list.
struct StoreItemAddSend {
    std::string req_type = "store_item_add";
    std::string token;
    std::string id;
    std::string app;

    StoreItemAddSend(std::string id, std::string app);
    platform::json::Object toJson() const;
};

// Nothing but the status fields.
struct StoreItemAddReceived : ReplyRecord {
    void read(const ReplyFields&) {}
};

struct StoreItemAddApi {
    // The detail screen receives the reply synchronously on the main queue through its
    // deliverStoreItemAddReply and handleStoreItemAddReply.
    template <class Screen>
    void request(const StoreItemAddSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<StoreItemAddReceived>(record.toJson(), std::move(screen),
                                                &Screen::deliverStoreItemAddReply,
                                                &Screen::handleStoreItemAddReply);
    }
};
