#include "app/api/Envelope.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

namespace detail {

bool postEncoded(const json::Object& body,
                 std::function<void(const platform::UrlResult&)> completion) {
    std::string address = Functions::setting("server_url");
    if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0) {
        std::fprintf(stderr, "fatal: the service address is not a URL: %s\n", address.c_str());
        std::abort();
    }
    auto encoded = json::encode(body);
    if (!encoded) return false;

    platform::UrlRequest request;
    request.url = std::move(address);
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(*encoded);
    session().dataTask(std::move(request),
                       [completion = std::move(completion)](platform::UrlResult exchange) {
                           completion(exchange);
                       });
    return true;
}

}  // namespace detail
}  // namespace envelope
