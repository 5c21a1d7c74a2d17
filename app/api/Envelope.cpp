#include "app/api/Envelope.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "app/shell/Functions.h"

namespace json = platform::json;

// ---------------------------------------------------------------------------
// Typed keys

namespace {

bool take(std::optional<std::string> value, std::string& field) {
    if (!value) return false;
    field = std::move(*value);
    return true;
}

}  // namespace

bool ReplyFields::text(std::string_view key, std::string& field) const {
    return take(json::stringAt(object_, key), field);
}

bool ReplyFields::wholeNumber(std::string_view key, std::string& field) const {
    // Only what a signed 64-bit integer holds: 1e300 or 18446744073709551615 are kept out. A
    // number with a fraction, an exponent or too many digits for an integer arrives as a
    // double, which from 2^63 in size cannot tell -2^63 from what lies beyond it.
    auto digits = json::wholeNumberAt(object_, key);
    if (!digits) return false;
    if (auto member = object_.find(key);
        member->is_number_float() && std::fabs(member->get<double>()) >= 0x1p63)
        return false;
    std::int64_t value = 0;
    const char* end = digits->data() + digits->size();
    auto [stop, error] = std::from_chars(digits->data(), end, value);
    if (error != std::errc() || stop != end) return false;
    return take(std::move(digits), field);
}

bool ReplyFields::decimalNumber(std::string_view key, std::string& field) const {
    return take(json::decimalNumberAt(object_, key), field);
}

bool ReplyFields::date(std::string_view key, std::string& field, std::string_view pattern,
                       bool padEightDigits) const {
    auto value = json::stringAt(object_, key);
    if (!value) return false;
    if (padEightDigits) *value += "000000";  // day-only dates come as 8 digits
    field = Functions().convertDate(*value, pattern);
    return true;
}

void ReplyFields::table(std::string_view key, RowList& rows, const RowRule& rule) const {
    auto it = object_.find(key);
    if (it == object_.end() || !it->is_array()) return;
    for (const auto& element : *it)
        if (!element.is_object()) return;
    RowList read;
    read.reserve(it->size());
    for (const auto& element : *it) {
        Row row;
        RowFields fields(element, row);
        rule(fields);
        read.push_back(std::move(row));
    }
    rows = std::move(read);
}

void ReplyFields::RowFields::put(std::string_view key, bool taken, std::string& value) {
    if (taken) row_.insert_or_assign(std::string(key), std::move(value));
}

void ReplyFields::RowFields::text(std::string_view key) {
    std::string value;
    put(key, fields_.text(key, value), value);
}

void ReplyFields::RowFields::wholeNumber(std::string_view key) {
    std::string value;
    put(key, fields_.wholeNumber(key, value), value);
}

void ReplyFields::RowFields::decimalNumber(std::string_view key) {
    std::string value;
    put(key, fields_.decimalNumber(key, value), value);
}

void ReplyFields::RowFields::date(std::string_view key, std::string_view pattern,
                                  bool padEightDigits) {
    std::string value;
    put(key, fields_.date(key, value, pattern, padEightDigits), value);
}

namespace envelope {

// ---------------------------------------------------------------------------
// Client codes

void setConnectionFailure(ReplyRecord& record) {
    record.ok = "false";
    record.result = kConnectionMessage;
    record.result_code = "0";
}

void setNotJson(ReplyRecord& record) {
    record.ok = "false";
    record.result = kNotJsonMessage;
    record.result_code = "1";
}

void setNotEncodable(ReplyRecord& record) {
    record.ok = "false";
    record.result = kNotEncodableMessage;
    record.result_code = "2";
}

bool isClientFailure(const std::string& code) {
    return code == "1" || code == "2" || code == "0";
}

SessionCode sessionCodeOf(const std::string& code) {
    if (code == "0201" || code == "0103") return SessionCode::signOut;
    if (code == "0104") return SessionCode::startOver;
    if (code == "0003" || code == "0004") return SessionCode::renewToken;
    return SessionCode::none;
}

// ---------------------------------------------------------------------------
// Reply checks

namespace {

// "result": message lines and the code, taken only from an array of strings.
void splitResult(const json::Value& object, ReplyRecord& record) {
    auto it = object.find("result");
    if (it == object.end() || !it->is_array()) return;
    for (const auto& element : *it)
        if (!element.is_string()) return;
    std::string message;
    for (const auto& element : *it) {
        const auto& line = element.get_ref<const std::string&>();
        if (Functions::isNumber(line)) {
            record.result_code = line;
        } else {
            message += line;
            message += '\n';
        }
    }
    record.result = std::move(message);
}

}  // namespace

std::optional<json::Value> parseStatus(const platform::UrlResult& exchange, ReplyRecord& record) {
    if (!exchange.response || exchange.response->statusCode != 200 || !exchange.body) {
        setConnectionFailure(record);
        return std::nullopt;
    }
    auto parsed = json::parse(*exchange.body);
    if (!parsed || !(parsed->is_object() || parsed->is_array())) {
        setNotJson(record);
        return std::nullopt;
    }
    if (!parsed->is_object()) return std::nullopt;  // an array: the record keeps its defaults
    if (auto ok = json::stringAt(*parsed, "ok")) record.ok = std::move(*ok);
    splitResult(*parsed, record);
    return parsed;
}

// ---------------------------------------------------------------------------
// Encoding

namespace {

// The length of a valid UTF-8 sequence starting at `at`, or 0 (RFC 3629: no overlong forms,
// no surrogates, nothing past U+10FFFF).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// How a byte below 0x80 is written inside a JSON string ("" when as itself).
std::string_view jsonEscapeOf(unsigned char c, char (&scratch)[7]) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
    }
    if (c >= 0x20) return {};
    std::snprintf(scratch, sizeof scratch, "\\u%04x", c);
    return {scratch, 6};
}

// Writes the text as the inside of a JSON string when `out` is given; returns its length
// there, or nothing when the text is not valid UTF-8. Runs of bytes that need no escape are
// copied whole.
std::optional<std::size_t> writeJsonText(std::string_view text, std::string* out) {
    std::size_t length = 0;
    std::size_t run = 0;  // where the bytes not yet written begin
    char scratch[7];
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t sequence = utf8SequenceAt(text, at);
        if (sequence == 0) return std::nullopt;
        if (sequence == 1) {
            const auto escape = jsonEscapeOf(static_cast<unsigned char>(text[at]), scratch);
            if (!escape.empty()) {
                if (out) out->append(text.substr(run, at - run)).append(escape);
                length += at - run + escape.size();
                run = at + 1;
            }
        }
        at += sequence;
    }
    if (out) out->append(text.substr(run));
    return length + text.size() - run;
}

}  // namespace

std::optional<std::string> encode(const RequestBody& body) {
    auto members = json::encode(body.members);
    if (!members || body.longTextKey.empty()) return members;
    auto key = json::encode(json::Value(body.longTextKey));
    const std::string_view text = body.longText ? std::string_view(*body.longText) : "";
    const auto textLength = writeJsonText(text, nullptr);
    if (!key || !textLength) return std::nullopt;
    // The members' closing brace gives way to the long member; the body is sized once.
    std::string encoded;
    encoded.reserve(members->size() + 1 + key->size() + 1 + *textLength + 2);
    encoded.append(*members, 0, members->size() - 1);
    if (!body.members.empty()) encoded += ',';
    encoded += *key;
    encoded += ":\"";
    writeJsonText(text, &encoded);
    encoded += "\"}";
    return encoded;
}

// ---------------------------------------------------------------------------
// Transport

namespace {
std::atomic<platform::UrlSession*> overrideSession{nullptr};
}

platform::UrlSession& session() {
    if (auto* s = overrideSession.load()) return *s;
    return platform::UrlSession::shared();
}

void setSession(platform::UrlSession* s) {
    overrideSession.store(s);
}

namespace {

// What may be sent once more, by operation. When the kept-alive connection a request went out
// on dies before any byte of the answer, the service may have carried it out: an operation
// named here is sent again on a new connection, because a second one changes nothing there;
// any other ends as no answer, so that a member's action never reaches the service twice.
constexpr std::string_view kSentAgainWhenLost[] = {
    // Not a read, but safe: the second token replaces the first, which the program never saw.
    "login",
    // The start's question.
    "panel_status",
    // Look-ups: the introducer of a registration, the recipient of a transfer.
    "register_step_1", "user_name",
    // Lists and pages that only show what the service holds.
    "register_cost", "dashboard", "profit", "profile", "withdrawal", "transfer", "store_list",
    "store_item", "ticket",
    // Not "register_step_2": it hands the visitor's e-mail and introducer to the service to
    // accept, and a second could be refused as already taken.
};

bool sentAgainWhenLost(const json::Object& members) {
    auto reqType = members.find("req_type");
    if (reqType == members.end() || !reqType->is_string()) return false;
    const auto& name = reqType->get_ref<const std::string&>();
    return std::find(std::begin(kSentAgainWhenLost), std::end(kSentAgainWhenLost), name) !=
           std::end(kSentAgainWhenLost);
}

}  // namespace

namespace detail {

bool postEncoded(const RequestBody& body,
                 std::function<void(const platform::UrlResult&)> completion) {
    std::string address = Functions::setting("server_url");
    if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0) {
        std::fprintf(stderr, "fatal: the service address is not a URL: %s\n", address.c_str());
        std::abort();
    }
    auto encoded = encode(body);
    if (!encoded) return false;

    platform::UrlRequest request;
    request.url = std::move(address);
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(*encoded);
    request.idempotent = sentAgainWhenLost(body.members);
    session().dataTask(std::move(request),
                       [completion = std::move(completion)](platform::UrlResult exchange) {
                           completion(exchange);
                       });
    return true;
}

}  // namespace detail
}  // namespace envelope
