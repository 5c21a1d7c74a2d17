/*
 * Feeds arbitrary bytes to the reply parser as the body of a status 200 exchange, parsing them
 * into three different records. A crash in any of the parses is a finding, and for the first
 * record the outcome is also compared with what the JSON library makes of the same bytes.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/api/Envelope.h"
#include "app/api/PanelStatusApi.h"
#include "app/api/TokenApi.h"

namespace {

// Every kind of key an operation can declare, tables included.
struct EveryKind : ReplyRecord {
    std::string text, whole, decimal, date, day;
    RowList rows;

    void read(const ReplyFields& reply) {
        reply.text("text", text);
        reply.wholeNumber("whole", whole);
        reply.decimalNumber("decimal", decimal);
        reply.date("date", date, "Y-m-d H:i:s");
        reply.date("day", day, "Y-m-d", true);
        reply.table("rows", rows, [](ReplyFields::RowFields& row) {
            row.text("text");
            row.wholeNumber("whole");
            row.decimalNumber("decimal");
            row.date("date", "Y-m-d H:i:s");
        });
    }
};

}  // namespace

// The size bounds the copy, so zero bytes inside the input reach the parser too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::UrlResult exchange;
    exchange.response = platform::HttpResponse{200, "", {}};
    exchange.body = std::string(reinterpret_cast<const char*>(data), size);

    EveryKind every;
    envelope::parseReply(exchange, every);
    PanelStatusReceived panel;
    envelope::parseReply(exchange, panel);
    TokenModelReceived token;
    envelope::parseReply(exchange, token);

    // Cross-check the outcome against an independent reading of the same bytes.
    auto whole = nlohmann::json::parse(*exchange.body, nullptr, false);
    // A bare scalar such as 7 is valid JSON yet counts as unusable, so result_code must be "1";
    // [7] is usable, but an array must leave ok "false" and result empty.
    bool usable = !whole.is_discarded() && (whole.is_object() || whole.is_array());
    if (!usable && every.result_code != "1") __builtin_trap();
    if (usable && whole.is_array() && (every.ok != "false" || !every.result.empty()))
        __builtin_trap();
    return 0;
}
