/*
 * Builds the cost query, which carries nothing but its type and the stored token, and reads the
 * choices for registration step 3 out of the reply.
 */
#include "app/api/RegisterCostApi.h"

#include "app/shell/StoredSettings.h"

RegisterCostSend::RegisterCostSend() : token(StoredSettings::read(StoredSettings::token)) {}

platform::json::Object RegisterCostSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}};
}

void RegisterCostReceived::read(const ReplyFields& reply) {
    reply.text("result_count", result_count);
    reply.table("result_table", result_table, [](ReplyFields::RowFields& row) {
        row.text("id");
        row.text("title");
        row.text("cost");
    });
}
