/*
 * Asks for one application on behalf of a member and fills a record with its details and its list
 * of pictures.
 */
#include "app/api/StoreItemApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

StoreItemSend::StoreItemSend(std::string memberId, std::string itemId)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(memberId)),
      app(std::move(itemId)) {}

platform::json::Object StoreItemSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"id", id}, {"app", app}};
}

void StoreItemReceived::read(const ReplyFields& reply) {
    reply.text("url", url);
    reply.text("id", id);
    reply.text("title", title);
    reply.text("text", text);
    // Checked as a number but kept as a string, so arithmetic on it needs a conversion first.
    reply.decimalNumber("cost", cost);
    reply.text("size", size);
    reply.text("added", added);
    reply.text("img_id", img_id);
    reply.text("img_ext", img_ext);
    reply.text("image_list_count", image_list_count);
    // The rows use the same two picture keys as the reply's top level, but theirs stay in the rows
    // and leave the fields img_id and img_ext alone.
    reply.table("image_list", image_list, [](ReplyFields::RowFields& row) {
        row.text("img_id");
        row.text("img_ext");
    });
}
