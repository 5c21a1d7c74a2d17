/*
 * Puts hand-made HTTP exchanges through envelope::parseReply and checks the text that each typed
 * reader leaves in a sample record. A case goes from a JSON value or a literal body, through parse
 * or parseBody, to a SampleReceived whose read names the keys and their kinds. No server, loop or
 * thread takes part, so the cases need no waiting. They cover conversion, values of the wrong
 * type, the 64-bit range, table rows, and exchanges that lack a response or a body.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/api/Envelope.h"

using nlohmann::json;

namespace {

// A reply of every key kind, as an operation declares them.
struct SampleReceived : ReplyRecord {
    std::string name;
    std::string count;
    std::string cost;
    std::string when;
    std::string day;
    RowList rows;

    // Reached through envelope::parseReply. A reader that refuses its value leaves the field
    // alone, so the empty strings the cases compare with are these members' initial values.
    void read(const ReplyFields& reply) {
        reply.text("name", name);
        reply.wholeNumber("count", count);
        reply.decimalNumber("cost", cost);
        reply.date("when", when, "Y-m-d H:i:s");
        // The last argument asks for padding before the cut to a day: "20240131" gives
        // "2024-01-31".
        reply.date("day", day, "Y-m-d", true);
        // The callback declares which keys a row may keep and of what kind; a key it does not name
        // stays out of the Row.
        reply.table("rows", rows, [](ReplyFields::RowFields& row) {
            row.text("id");
            row.wholeNumber("n");
            row.decimalNumber("amount");
            row.date("date", "Y-m-d H:i:s");
        });
    }
};

// Takes the body as text, so that a case can send a number exactly as written, such as 1e3. The
// record is new on each call, so nothing carries over between cases.
SampleReceived parseBody(std::string body) {
    platform::UrlResult exchange;
    exchange.response = platform::HttpResponse{200, "", {}};
    exchange.body = std::move(body);
    SampleReceived record;
    envelope::parseReply(exchange, record);
    return record;
}

SampleReceived parse(const json& body) {
    return parseBody(body.dump());
}

TEST(ReplyFieldsTest, EachKeyIsReadByItsType) {
    auto r = parse({{"ok", "true"},
                    {"name", "Ann"},
                    {"count", 12},
                    {"cost", 100},
                    {"when", "20240131235958"},
                    {"day", "20240131"}});
    EXPECT_EQ(r.name, "Ann");
    EXPECT_EQ(r.count, "12");
    EXPECT_EQ(r.cost, "100.0");
    EXPECT_EQ(r.when, "2024-01-31 23:59:58");
    EXPECT_EQ(r.day, "2024-01-31");
}

TEST(ReplyFieldsTest, ADayOnlyDateIsAlwaysPaddedBeforeItIsCut) {
    // A short day date gets zeros for its missing parts, not its own digits again.
    EXPECT_EQ(parse({{"ok", "true"}, {"day", "2024"}}).day, "2024-00-00");
    // Empty text is still a string, so it is padded to zeros and not treated like a missing key.
    EXPECT_EQ(parse({{"ok", "true"}, {"day", ""}}).day, "0000-00-00");
}

TEST(ReplyFieldsTest, AValueOfAnotherTypeKeepsTheDefault) {
    auto r = parse({{"ok", "true"},
                    {"name", 5},
                    {"count", "12"},
                    {"cost", "100"},
                    {"when", 20240131235958},
                    {"rows", json::object()}});
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.count, "");
    EXPECT_EQ(r.cost, "");
    EXPECT_EQ(r.when, "");
    EXPECT_TRUE(r.rows.empty());
}

TEST(ReplyFieldsTest, DecimalNumbersKeepAPoint) {
    struct Case {
        json value;
        const char* text;
    };
    for (const auto& c : {Case{100, "100.0"}, Case{2.5, "2.5"}, Case{0.30000000000000004, "0.3"},
                          Case{-3, "-3.0"}, Case{0, "0.0"}, Case{12.125, "12.125"}}) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(parse({{"cost", c.value}}).cost, c.text);
    }
}

// A whole number is what a signed 64-bit integer holds; beyond it the field stays as it was,
// in a key and in a row alike.
TEST(ReplyFieldsTest, WholeNumbersBeyondSixtyFourBitsAreKeptOut) {
    struct Case {
        const char* literal;
        const char* text;  // "" when kept out
    };
    // A literal with a point or an exponent is parsed as a double. So -9223372036854775807.0
    // rounds to -9223372036854775808 and is kept out, while that same value written as an integer
    // is taken.
    for (const auto& c :
         {Case{"9223372036854775807", "9223372036854775807"},
          Case{"-9223372036854775808", "-9223372036854775808"}, Case{"5.0", "5"},
          Case{"1e3", "1000"}, Case{"-0.0", "0"}, Case{"9223372036854775808", ""},
          Case{"18446744073709551615", ""}, Case{"-9223372036854775809", ""}, Case{"-9.3e18", ""},
          Case{"1e300", ""}, Case{"-9223372036854775807.0", ""}, Case{"-1e19", ""},
          Case{"9.3e18", ""}, Case{"5.5", ""}}) {
        SCOPED_TRACE(c.literal);
        const std::string literal = c.literal;
        EXPECT_EQ(parseBody("{\"count\": " + literal + "}").count, c.text);
        auto rows = parseBody("{\"rows\": [{\"id\": \"a\", \"n\": " + literal + "}]}").rows;
        ASSERT_EQ(rows.size(), 1u);
        Row expected{{"id", "a"}};
        // A refused number leaves no "n" key at all, not one with empty text.
        if (*c.text) expected["n"] = c.text;
        EXPECT_EQ(rows[0], expected);
    }
}

TEST(ReplyFieldsTest, TableRowsKeepOnlyTheKeysOfTheirType) {
    auto r = parse({{"rows",
                     {{{"id", "a"}, {"n", 1}, {"amount", 2}, {"date", "20240101120000"}},
                      {{"id", 7}, {"n", "2"}, {"extra", "x"}},
                      json::object()}}});
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0],
              (Row{{"id", "a"}, {"n", "1"}, {"amount", "2.0"}, {"date", "2024-01-01 12:00:00"}}));
    // Here 7 is no string, "2" is no number and "extra" is undeclared, so nothing is left; the row
    // still keeps its place.
    EXPECT_EQ(r.rows[1], Row{});
    EXPECT_EQ(r.rows[2], Row{});
}

TEST(ReplyFieldsTest, ATableWithAnyNonObjectIsTakenAsEmpty) {
    // One element that is no object drops the whole table, even the good row beside "b".
    for (const json& rows : {json{{{"id", "a"}}, "b"}, json{1, 2}, json("rows"), json(nullptr)}) {
        SCOPED_TRACE(rows.dump());
        EXPECT_TRUE(parse({{"rows", rows}}).rows.empty());
    }
    EXPECT_TRUE(parse({{"rows", json::array()}}).rows.empty());
}

TEST(ReplyFieldsTest, FailuresLeaveTheOperationKeysAtTheirDefaults) {
    platform::UrlResult noAnswer;
    SampleReceived r;
    envelope::parseReply(noAnswer, r);
    EXPECT_EQ(r.result_code, "0");
    EXPECT_EQ(r.name, "");

    // This exchange has its 200 but no body was ever set; it ends with the same code as no
    // response.
    platform::UrlResult noBody;
    noBody.response = platform::HttpResponse{200, "", {}};
    SampleReceived s;
    envelope::parseReply(noBody, s);
    EXPECT_EQ(s.result_code, "0");
}

}  // namespace
