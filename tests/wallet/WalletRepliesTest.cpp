// The five operations' reply keys, read from the bytes a service sends.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/api/TransferApi.h"
#include "app/api/TransferRequestApi.h"
#include "app/api/UsernameApi.h"
#include "app/api/WithdrawalApi.h"
#include "app/api/WithdrawalRequesApi.h"
#include "app/shell/Functions.h"

namespace {

using nlohmann::json;

// Feeds reply bodies to envelope::parseReply as finished exchanges and checks the records that
// come out, with no service or screen involved. The typed tests run the same checks on both
// history replies, and the plain tests cover what is particular to each of the five. One rule runs
// through them: a value of the wrong JSON type is not converted but reads as empty text, or is
// left out of its table row. History rows are reworked for display, while the answers to the two
// requests keep their texts as sent.
template <class Received>
Received parsedFrom(const std::string& body, int status = 200) {
    platform::UrlResult exchange;
    exchange.response = platform::HttpResponse{status, "", {}};
    exchange.body = body;
    Received record;
    envelope::parseReply(exchange, record);
    return record;
}

// Dumps the value to bytes first, so that escapes and number types pass through the real parser as
// they would from a service.
template <class Received>
Received parsedFrom(const json& body) {
    return parsedFrom<Received>(body.dump());
}

// The counts and texts of a history page, for both histories.
template <class Received>
class HistoryPageTest : public ::testing::Test {};
using HistoryReplies = ::testing::Types<WithdrawalReceived, TransferReceived>;
// Runs each typed test once for each record type, which the test sees as TypeParam.
TYPED_TEST_SUITE(HistoryPageTest, HistoryReplies);

TYPED_TEST(HistoryPageTest, CountsOnlyAsWholeNumbersAndAmountsOnlyAsTexts) {
    // The counts arrive as JSON numbers and are kept as text, so 3 becomes "3".
    auto good = parsedFrom<TypeParam>(json{{"ok", "true"},
                                           {"wallet", "250.5"},
                                           {"minimum", "10"},
                                           {"page_count", 3},
                                           {"result_count", 25},
                                           {"result", json::array()}});
    EXPECT_EQ(good.ok, "true");
    EXPECT_EQ(good.wallet, "250.5");
    EXPECT_EQ(good.minimum, "10");
    EXPECT_EQ(good.page_count, "3");
    EXPECT_EQ(good.result_count, "25");

    // Each value has the type the other kind should have: the amounts are numbers, one count is a
    // text and the other, 2.5, is not whole. A JSON true for "ok" is not the text "true" and reads
    // as "false".
    auto wrong = parsedFrom<TypeParam>(json{{"ok", true},
                                            {"wallet", 250.5},
                                            {"minimum", 10},
                                            {"page_count", "3"},
                                            {"result_count", 2.5}});
    EXPECT_EQ(wrong.ok, "false");
    EXPECT_EQ(wrong.wallet, "");
    EXPECT_EQ(wrong.minimum, "");
    EXPECT_EQ(wrong.page_count, "");
    EXPECT_EQ(wrong.result_count, "");
}

TYPED_TEST(HistoryPageTest, ATableWithAnElementThatIsNoObjectIsEmpty) {
    // The 5 costs the whole table, including the good row before it. A wrong value inside a row
    // costs only that value, as the next test shows.
    auto reply = parsedFrom<TypeParam>(
        json{{"ok", "true"}, {"result_table", json::array({{{"amount", "1"}}, 5})}});
    EXPECT_TRUE(reply.result_table.empty());
    auto none = parsedFrom<TypeParam>(json{{"ok", "true"}, {"result_table", json::array()}});
    EXPECT_TRUE(none.result_table.empty());
}

TYPED_TEST(HistoryPageTest, ARowWithoutATextDateIsKeptWithoutIt) {
    auto reply = parsedFrom<TypeParam>(json{
        {"ok", "true"},
        {"result_table", json::array({{{"amount", "1"}}, {{"date", 20261201}, {"amount", "2"}}})}});
    ASSERT_EQ(reply.result_table.size(), 2u);
    // Rows are compared whole, so a "date" key with an empty value would fail here: the key has to
    // be absent.
    EXPECT_EQ(reply.result_table[0], (Row{{"amount", "1"}}));
    EXPECT_EQ(reply.result_table[1], (Row{{"amount", "2"}}));
}

TYPED_TEST(HistoryPageTest, DatesAreRewrittenAndNotPadded) {
    auto reply = parsedFrom<TypeParam>(json{
        {"ok", "true"},
        {"result_table", json::array({{{"date", "20261201093005"}}, {{"date", "20261201"}}})}});
    ASSERT_EQ(reply.result_table.size(), 2u);
    EXPECT_EQ(reply.result_table[0].at("date"), "2026-12-01 09:30:05");
    // The expected text comes from convertDate itself, which ties the row to that function
    // whatever it makes of eight digits. The next check rules out that the missing time is filled
    // up with zeros.
    EXPECT_EQ(reply.result_table[1].at("date"), Functions().convertDate("20261201", "Y-m-d H:i:s"));
    EXPECT_NE(reply.result_table[1].at("date"), "2026-12-01 00:00:00");
}

TYPED_TEST(HistoryPageTest, TheEnvelopesFailuresReachTheRecord) {
    // The status of 500 outweighs a body that says "ok", and gives the code "0".
    EXPECT_EQ(parsedFrom<TypeParam>(R"({"ok":"true"})", 500).result_code, "0");
    // The status is spelled out because a lone string literal would convert to json as well as to
    // a string; with two arguments only the first overload fits.
    EXPECT_EQ(parsedFrom<TypeParam>("", 200).result_code, "1");
    EXPECT_EQ(parsedFrom<TypeParam>("true", 200).result_code, "1");
    // An empty list fails too, but without a code, unlike the empty body and the bare true above.
    auto list = parsedFrom<TypeParam>("[]", 200);
    EXPECT_EQ(list.ok, "false");
    EXPECT_EQ(list.result, "");
    EXPECT_EQ(list.result_code, "");
    // The code is picked out from between the texts, and each remaining text gets a line feed of
    // its own, the last one included.
    auto split = parsedFrom<TypeParam>(json{{"result", {"A", "0104", "B"}}});
    EXPECT_EQ(split.result_code, "0104");
    EXPECT_EQ(split.result, "A\nB\n");
}

TEST(WithdrawalReplyTest, RowsKeepTheirFiveTextKeys) {
    auto reply = parsedFrom<WithdrawalReceived>(
        json{{"ok", "true"},
             {"result_table", json::array({{{"date", "20261201093005"},
                                            {"amount", "50"},
                                            {"type", "ERC20"},
                                            {"status", "Paid"},
                                            {"payment", "0xab"},
                                            {"user", "someone"}},
                                           {{"date", "20261202000000"},
                                            {"amount", 50},
                                            {"type", "TRC20"},
                                            {"status", 1},
                                            {"payment", ""}}})}});
    ASSERT_EQ(reply.result_table.size(), 2u);
    // The row's sixth key, "user", is not among those kept for a withdrawal.
    EXPECT_EQ(reply.result_table[0], (Row{{"date", "2026-12-01 09:30:05"},
                                          {"amount", "50"},
                                          {"type", "ERC20"},
                                          {"status", "Paid"},
                                          {"payment", "0xab"}}));
    // The numeric amount and status are gone, while the empty payment stays, because an empty text
    // is still a text.
    EXPECT_EQ(reply.result_table[1],
              (Row{{"date", "2026-12-02 00:00:00"}, {"type", "TRC20"}, {"payment", ""}}));
}

TEST(TransferReplyTest, RowsKeepDateAmountAndUserWithItsLineBreaks) {
    // In the first user the bytes carry a backslash and an "n", which the row turns into a real
    // line feed. The "id" is dropped, and the numeric amount of the second row goes the same way.
    auto reply = parsedFrom<TransferReceived>(
        json{{"ok", "true"},
             {"result_table",
              json::array({{{"date", "20261201093005"},
                            {"amount", "20"},
                            {"user", "1002\\nAnn Lee"},
                            {"id", "77"}},
                           {{"date", "20261201093005"}, {"amount", 20}, {"user", "a\nb \\t c\\"}},
                           {{"date", "20261201093005"}}})}});
    ASSERT_EQ(reply.result_table.size(), 3u);
    EXPECT_EQ(reply.result_table[0],
              (Row{{"date", "2026-12-01 09:30:05"}, {"amount", "20"}, {"user", "1002\nAnn Lee"}}));
    // A real line feed stays, as does a backslash before anything but "n".
    EXPECT_EQ(reply.result_table[1],
              (Row{{"date", "2026-12-01 09:30:05"}, {"user", "a\nb \\t c\\"}}));
    // A row with nothing but a date is still a row and keeps its place in the table.
    EXPECT_EQ(reply.result_table[2], (Row{{"date", "2026-12-01 09:30:05"}}));
}

TEST(WithdrawalRequestReplyTest, KeepsTheFiledValuesAsSent) {
    // The date keeps its fourteen digits here, where a history row would rewrite it. The numeric
    // amount and the null payment both read as empty text.
    auto reply = parsedFrom<WithdrawalRequesReceived>(json{{"ok", "true"},
                                                           {"date", "20261201093005"},
                                                           {"amount", 50},
                                                           {"type", "1"},
                                                           {"status", "Pending"},
                                                           {"payment", nullptr}});
    EXPECT_EQ(reply.ok, "true");
    EXPECT_EQ(reply.date, "20261201093005");
    EXPECT_EQ(reply.amount, "");
    EXPECT_EQ(reply.type, "1");
    EXPECT_EQ(reply.status, "Pending");
    EXPECT_EQ(reply.payment, "");
    EXPECT_EQ(parsedFrom<WithdrawalRequesReceived>(json{{"ok", true}}).ok, "false");
}

TEST(TransferRequestReplyTest, KeepsTheTransferAsSent) {
    auto reply = parsedFrom<TransferRequestReceived>(
        json{{"ok", "true"}, {"date", "20261201093005"}, {"amount", 20}, {"user", "1002\\nAnn"}});
    EXPECT_EQ(reply.ok, "true");
    EXPECT_EQ(reply.date, "20261201093005");
    EXPECT_EQ(reply.amount, "");
    // The backslash and "n" stay two characters, although the same text in a history row becomes a
    // line break.
    EXPECT_EQ(reply.user, "1002\\nAnn");
}

TEST(UsernameReplyTest, TakesTheNameOnlyAsText) {
    EXPECT_EQ(parsedFrom<UsernameReceived>(json{{"ok", "true"}, {"name", "Ann"}}).name, "Ann");
    EXPECT_EQ(parsedFrom<UsernameReceived>(json{{"ok", "true"}, {"name", 7}}).name, "");
    auto refused = parsedFrom<UsernameReceived>(json{{"ok", "false"}, {"result", {"0003"}}});
    EXPECT_EQ(refused.result_code, "0003");
    // The list held nothing but the code, so no text is left over to show.
    EXPECT_EQ(refused.result, "");
}

}  // namespace
