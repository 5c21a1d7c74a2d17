/*
 * Requests one page of a list and reads its rows together with the totals. The reply's ticket is
 * not read here, since it comes from the request that was made and not from the service.
 */
#include "app/api/StoreListApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

// The parameters run id, page, offset, type, while the fields put type before page:
// StoreListSend("7", "2", "20", "1") sends page "2", offset "20" and type "1".
StoreListSend::StoreListSend(std::string memberId, std::string pageText, std::string offsetText,
                             std::string listType)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(memberId)),
      type(std::move(listType)),
      page(std::move(pageText)),
      offset(std::move(offsetText)) {}

platform::json::Object StoreListSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"id", id},
            {"type", type},         {"page", page},   {"offset", offset}};
}

void StoreListReceived::read(const ReplyFields& reply) {
    reply.decimalNumber("maximum", maximum);
    reply.decimalNumber("downloaded", downloaded);
    reply.wholeNumber("page_count", page_count);
    reply.wholeNumber("result_count", result_count);
    reply.table("result_table", result_table, [](ReplyFields::RowFields& row) {
        row.text("id");
        row.text("title");
        row.text("size");
        row.text("added");
        row.text("img_id");
        row.text("img_ext");
        row.decimalNumber("cost");
    });
}
