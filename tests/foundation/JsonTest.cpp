/*
 * Checks JSON parsing, typed reading and encoding. Two parameterized suites drive tables: one
 * states whether a text parses at all, the other puts a value under "v" and passes it to three
 * readers, each of which must return text or nothing. The plain cases cover nested structure,
 * number formatting without a lookup, member order, escaping and UTF-8 failures. Failure is an
 * empty optional throughout, so cases that need the value assert it before dereferencing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace json = platform::json;

namespace {

struct ParseCase {
    std::string text;
    bool parses;
};

class JsonParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JsonParseTest, AcceptsJsonTextAndNothingElse) {
    EXPECT_EQ(json::parse(GetParam().text).has_value(), GetParam().parses) << GetParam().text;
}

// A bare scalar is a whole JSON text, but blanks alone are not. 1e400 is beyond the range of a
// double and fails the parse instead of becoming infinity. C3 needs a continuation byte, which 28
// is not. The explicit length of 11 carries the raw NUL inside the last string past the end a C
// string would have.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonParseTest,
    ::testing::Values(ParseCase{R"({"ok":"true","result":["0001"]})", true},
                      ParseCase{"[1,2,3]", true}, ParseCase{R"("bare")", true},
                      ParseCase{"42", true}, ParseCase{"true", true}, ParseCase{"null", true},
                      ParseCase{"", false}, ParseCase{"   ", false}, ParseCase{"{", false},
                      ParseCase{"<html>error</html>", false}, ParseCase{"{} trailing", false},
                      ParseCase{"{'single':1}", false}, ParseCase{"{\"a\":1,}", false},
                      ParseCase{"/* comment */ {}", false}, ParseCase{"[1e400]", false},
                      ParseCase{"{\"bad\":\"\xC3\x28\"}", false},  // ill-formed UTF-8
                      ParseCase{"{\"cut\":\"\xE2\x82\"}", false},  // truncated sequence
                      ParseCase{"{\"ok\":\"\xC3\xA9\"}", true},    // é
                      ParseCase{std::string("{\"n\":\"a\0b\"}", 11), false}));

TEST(JsonTest, ParsedValueKeepsItsStructure) {
    auto value = json::parse(R"({"list":[{"a":"1"},{"b":2}],"n":null})");
    ASSERT_TRUE(value);
    ASSERT_TRUE(value->is_object());
    EXPECT_EQ((*value)["list"].size(), 2u);
    EXPECT_EQ((*value)["list"][0]["a"], "1");
    EXPECT_TRUE((*value)["n"].is_null());
}

// One member "v" of each kind, read by each typed reader.
struct ReadCase {
    std::string member;  // JSON text of the value of "v"
    // For these three fields, nullopt means that the reader must find nothing; an empty string is
    // a found value.
    std::optional<std::string> text;
    std::optional<std::string> whole;
    // Expected with a fraction or an exponent even for integers: 30 reads as "30.0".
    std::optional<std::string> decimal;
};

class JsonReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JsonReadTest, TypedReadersTakeOnlyTheirKind) {
    const ReadCase& c = GetParam();
    // The member is pasted in as raw JSON, so a string case brings its own quotes: 30 gives
    // {"v":30}, while "30" stays text that neither number reader converts.
    auto object = json::parse("{\"v\":" + c.member + "}");
    ASSERT_TRUE(object) << c.member;
    EXPECT_EQ(json::stringAt(*object, "v"), c.text) << c.member;
    EXPECT_EQ(json::wholeNumberAt(*object, "v"), c.whole) << c.member;
    EXPECT_EQ(json::decimalNumberAt(*object, "v"), c.decimal) << c.member;
}

const std::nullopt_t none = std::nullopt;

// Whole means the value, not the spelling: 30.0 and 1e3 qualify, 30.5 does not. Negative zero
// loses its sign as a whole number and keeps it as a decimal. Decimals carry at most 15
// significant digits, so 0.30000000000000004 becomes "0.3" and 18446744073709551615 becomes
// "1.84467440737096e+19", while the whole text of both 64-bit extremes stays exact. 1e20 exceeds
// 64 bits and is still written out in full.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonReadTest,
    ::testing::Values(
        ReadCase{R"("text")", "text", none, none}, ReadCase{R"("")", "", none, none},
        ReadCase{R"("30")", "30", none, none}, ReadCase{"30", none, "30", "30.0"},
        ReadCase{"-12", none, "-12", "-12.0"}, ReadCase{"0", none, "0", "0.0"},
        ReadCase{"7", none, "7", "7.0"}, ReadCase{"100", none, "100", "100.0"},
        ReadCase{"30.5", none, none, "30.5"}, ReadCase{"2.5", none, none, "2.5"},
        ReadCase{"0.5", none, none, "0.5"}, ReadCase{"30.0", none, "30", "30.0"},
        ReadCase{"-0.0", none, "0", "-0.0"}, ReadCase{"1e3", none, "1000", "1000.0"},
        ReadCase{"0.30000000000000004", none, none, "0.3"},
        ReadCase{"123456.789", none, none, "123456.789"},
        ReadCase{"18446744073709551615", none, "18446744073709551615", "1.84467440737096e+19"},
        ReadCase{"-9223372036854775808", none, "-9223372036854775808", "-9.22337203685478e+18"},
        ReadCase{"1e20", none, "100000000000000000000", "1e+20"},
        ReadCase{"true", none, none, none}, ReadCase{"false", none, none, none},
        ReadCase{"null", none, none, none}, ReadCase{R"(["a"])", none, none, none},
        ReadCase{R"({"a":"b"})", none, none, none}));

TEST(JsonTest, ReadersFindNothingOutsideAnObject) {
    // An array or string containing "v" has no member of that name, so the readers return nothing.
    for (const char* text : {R"(["v"])", R"("v")", "5", "null"}) {
        auto value = json::parse(text);
        ASSERT_TRUE(value) << text;
        EXPECT_FALSE(json::stringAt(*value, "v")) << text;
        EXPECT_FALSE(json::wholeNumberAt(*value, "v")) << text;
        EXPECT_FALSE(json::decimalNumberAt(*value, "v")) << text;
    }
    auto object = json::parse(R"({"other":"x"})");
    ASSERT_TRUE(object);
    EXPECT_FALSE(json::stringAt(*object, "v"));
}

// The formatters take a value directly. Signed, unsigned and floating storage give the same whole
// text; a boolean is not 1 or 0, and a numeric string is not converted.
TEST(JsonTest, NumberTextsOfValuesInHand) {
    EXPECT_EQ(json::wholeNumberText(json::Value(42)), "42");
    EXPECT_EQ(json::wholeNumberText(json::Value(42u)), "42");
    EXPECT_EQ(json::wholeNumberText(json::Value(-3.0)), "-3");
    EXPECT_EQ(json::wholeNumberText(json::Value(true)), std::nullopt);
    EXPECT_EQ(json::decimalNumberText(json::Value(false)), std::nullopt);
    EXPECT_EQ(json::decimalNumberText(json::Value(0.1 + 0.2)), "0.3");
    EXPECT_EQ(json::decimalNumberText(json::Value("1.5")), std::nullopt);
    // Infinity and NaN have no JSON number form, so both yield nothing.
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(json::wholeNumberText(json::Value(infinity)), std::nullopt);
    EXPECT_EQ(json::decimalNumberText(json::Value(infinity)), std::nullopt);
    EXPECT_EQ(json::decimalNumberText(json::Value(std::nan(""))), std::nullopt);
}

TEST(JsonTest, EncodesCompactlyInFieldOrder) {
    json::Object body;
    body["req_type"] = "panel_status";
    body["token"] = "";
    // This inner object is what proves insertion order: "id" must stay ahead of "hand", which
    // sorting would reverse. The outer keys happen to be alphabetical already.
    body["users"] = json::Object::array({json::Object{{"id", "1"}, {"hand", "L"}}});
    EXPECT_EQ(json::encode(body),
              R"({"req_type":"panel_status","token":"","users":[{"id":"1","hand":"L"}]})");
}

TEST(JsonTest, EncodingEscapesWhatJsonRequires) {
    json::Value value = {{"t", "quote\" backslash\\ line\n tab\t \x01 é"}};
    auto encoded = json::encode(value);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, "{\"t\":\"quote\\\" backslash\\\\ line\\n tab\\t \\u0001 é\"}");
    // Parsing back catches an escape that looks right but changes the value.
    EXPECT_EQ(json::parse(*encoded), value);
}

TEST(JsonTest, InvalidUtf8AnywhereFailsTheEncoding) {
    // E9 opens a three-byte UTF-8 sequence, and nothing follows it.
    const std::string bad = "caf\xE9";  // Latin-1, not UTF-8
    json::Object member;
    member["name"] = bad;
    EXPECT_EQ(json::encode(member), std::nullopt);

    json::Object key;
    // Keys are checked as strictly as values.
    key[bad] = "x";
    EXPECT_EQ(json::encode(key), std::nullopt);

    // The bad string sits in an object inside an array, beside a valid member: one bad string at
    // any of these depths voids the whole encoding, with no partial text returned.
    json::Value nested = {{"rows", json::Value::array({json::Value{{"a", "ok"}, {"b", bad}}})}};
    EXPECT_EQ(json::encode(nested), std::nullopt);
}

}  // namespace
