/*
 * Parses and encodes JSON through nlohmann::json, reporting failure as an empty optional instead
 * of an exception. The readers that take a key find the member first, then check its type or pass
 * it to the matching number-text function. Those functions turn a stored number into digits with
 * std::to_chars, so the C locale has no effect on the result.
 */
#include "platform/foundation/Json.h"

#include <array>
#include <charconv>
#include <cmath>

namespace platform::json {

namespace {

// The pointer refers into `object`, so it is good only while that object lives unchanged.
const Value* memberAt(const Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Exact digits of a double with an integral value (no exponent, no point).
std::string integralDigits(double value) {
    if (value == 0) return "0";  // also -0.0, which is not negative
    // The largest double has 309 digits before the point, so 400 characters hold any finite value
    // and its sign.
    std::array<char, 400> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::fixed, 0);
    if (ec != std::errc()) return {};
    return std::string(buffer.data(), end);
}

// "%.15g", independent of the C locale.
std::string shortestOf15Digits(double value) {
    std::array<char, 64> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::general, 15);
    if (ec != std::errc()) return {};
    return std::string(buffer.data(), end);
}

template <class Json>
std::optional<std::string> encodeStrict(const Json& value) {
    try {
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a string that is not valid UTF-8
    }
}

}  // namespace

std::optional<Value> parse(std::string_view text) {
    // With exceptions off, a syntax error comes back as a discarded value.
    Value value = Value::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<std::string> encode(const Object& value) {
    return encodeStrict(value);
}

std::optional<std::string> encode(const Value& value) {
    return encodeStrict(value);
}

std::optional<std::string> stringAt(const Value& object, std::string_view key) {
    const Value* member = memberAt(object, key);
    if (!member || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

std::optional<std::string> wholeNumberAt(const Value& object, std::string_view key) {
    const Value* member = memberAt(object, key);
    return member ? wholeNumberText(*member) : std::nullopt;
}

std::optional<std::string> decimalNumberAt(const Value& object, std::string_view key) {
    const Value* member = memberAt(object, key);
    return member ? decimalNumberText(*member) : std::nullopt;
}

std::optional<std::string> wholeNumberText(const Value& value) {
    // Tested first because is_number_integer() also holds for unsigned values:
    // 18446744073709551615 read as int64_t would become -1.
    if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    if (!value.is_number_float()) return std::nullopt;  // booleans are not numbers here
    const double number = value.get<double>();
    // 2.0 passes and gives "2"; 2.5 gives nothing. Infinity equals its own truncation, hence the
    // separate finite test.
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    return integralDigits(number);
}

std::optional<std::string> decimalNumberText(const Value& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    std::string text = shortestOf15Digits(number);
    // 100 prints as "100" and becomes "100.0"; 1e20 prints as "1e+20" and keeps its exponent form.
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

}  // namespace platform::json
