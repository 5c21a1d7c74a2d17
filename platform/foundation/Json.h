#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform::json {

using Value = nlohmann::json;
// Request bodies keep their members in field order.
using Object = nlohmann::ordered_json;

// Parses without exceptions; any JSON text at top level (scalars too). Invalid UTF-8 fails.
std::optional<Value> parse(std::string_view text);

// Compact encoding; fails (nullopt) where a string is not valid UTF-8.
std::optional<std::string> encode(const Object& value);
std::optional<std::string> encode(const Value& value);

// Typed reads of a member; nullopt when absent or of another type.
std::optional<std::string> stringAt(const Value& object, std::string_view key);
// A number with an integral value, as its decimal digits ("-" for a negative one).
std::optional<std::string> wholeNumberAt(const Value& object, std::string_view key);
// Any number, as plain decimal text with a point: 100 -> "100.0", 0.30000000000000004 -> "0.3".
std::optional<std::string> decimalNumberAt(const Value& object, std::string_view key);

// The number texts above, for a value already in hand.
std::optional<std::string> wholeNumberText(const Value& value);
std::optional<std::string> decimalNumberText(const Value& value);

}  // namespace platform::json
