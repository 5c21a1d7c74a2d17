// The dashboard and profit operations through real HTTP to the double: the bodies sent and
// every reply key read by its one JSON type.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "HomeTest.h"
#include "app/api/DashboardApi.h"
#include "app/api/ProfitApi.h"
#include "app/shell/StoredSettings.h"
#include "platform/dispatch/Queue.h"

using support::Reply;
using support::service;

namespace hometest {
namespace {

// Stands in for the calling screens: takes each reply on the main queue as they do.
class HomeRecorder : public std::enable_shared_from_this<HomeRecorder> {
  public:
    // Hands the reply on with a shared pointer to this recorder and the handler to run.
    // shared_from_this needs the recorder to be owned by a shared_ptr, as the fixture's member is,
    // and throws std::bad_weak_ptr for a recorder on the stack.
    void deliverDashboardReply(DashboardReceived reply) {
        envelope::handOver(envelope::HandOver::sync, shared_from_this(),
                           &HomeRecorder::handleDashboardReply, std::move(reply));
    }
    // Copies the reply, because the reference ends with the call. Filling the optional is also
    // what ends the wait in askDashboard.
    void handleDashboardReply(const DashboardReceived& reply) { dashboard = reply; }
    void deliverProfitReply(ProfitReceived reply) {
        envelope::handOver(envelope::HandOver::sync, shared_from_this(),
                           &HomeRecorder::handleProfitReply, std::move(reply));
    }
    void handleProfitReply(const ProfitReceived& reply) { profit = reply; }
    // Further pages have their own pair of methods, so a test can tell which of the two profit
    // requests a reply was delivered for.
    void deliverMoreProfitReply(ProfitReceived reply) {
        envelope::handOver(envelope::HandOver::sync, shared_from_this(),
                           &HomeRecorder::handleMoreProfitReply, std::move(reply));
    }
    void handleMoreProfitReply(const ProfitReceived& reply) { moreProfit = reply; }

    // Each stays empty until its handler runs and nothing empties it again, so a second ask of the
    // same kind in one test would find the first reply and not wait for its own.
    std::optional<DashboardReceived> dashboard;
    std::optional<ProfitReceived> profit;
    std::optional<ProfitReceived> moreProfit;
};

class HomeOperationsTest : public HomeTest {
  protected:
    // Sends the request and runs the loop until the recorder holds the reply. The test must script
    // the service's reply before calling this. The returned reference points into the recorder,
    // which the fixture keeps for the whole test.
    const DashboardReceived& askDashboard() {
        DashboardApi().request(DashboardSend(), recorder);
        EXPECT_TRUE(runUntil([&] { return recorder->dashboard.has_value(); }));
        return *recorder->dashboard;
    }
    // The id, page and offset are fixed here, so the bodies the tests expect repeat "42", "1" and
    // "10". Only the ticket varies, and it is passed beside the body rather than in it.
    const ProfitReceived& askProfit(PagedList::Ticket ticket = {}) {
        ProfitApi().requestFirst(ProfitSend("42", "1", "10"), recorder, ticket);
        EXPECT_TRUE(runUntil([&] { return recorder->profit.has_value(); }));
        return *recorder->profit;
    }

    std::shared_ptr<HomeRecorder> recorder = std::make_shared<HomeRecorder>();
};

// ---------------------------------------------------------------------------
// Requests

TEST_F(HomeOperationsTest, DashboardSendsTheStoredTokenAndMemberId) {
    // DashboardSend takes no arguments in askDashboard, so the token and id expected in the body
    // can come only from these two settings.
    StoredSettings::write("tok-1", StoredSettings::token);
    StoredSettings::write("42", StoredSettings::userId);
    service().on("dashboard", accepted());
    askDashboard();
    // An assertion that ends the test, because the lines below index the first body and the first
    // request.
    ASSERT_EQ(bodies("dashboard").size(), 1u);
    // The whole object is compared, so a missing, renamed or additional key fails as well as a
    // wrong value. The order of the keys does not matter.
    EXPECT_EQ(bodies("dashboard")[0],
              json({{"req_type", "dashboard"}, {"token", "tok-1"}, {"id", "42"}}));
    auto request = service().requests("dashboard")[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers.find("content-type")->second, "application/json");
}

// With no settings written, both keys must still be sent, each with an empty text, rather than be
// left out.
TEST_F(HomeOperationsTest, DashboardSendsEmptyTextsWhenNothingIsStored) {
    service().on("dashboard", accepted());
    askDashboard();
    EXPECT_EQ(bodies("dashboard")[0], json({{"req_type", "dashboard"}, {"token", ""}, {"id", ""}}));
}

// Only the token is stored here. The id in the body comes from the ProfitSend argument in
// askProfit, unlike the dashboard's, which is read from the settings.
TEST_F(HomeOperationsTest, ProfitSendsItsFiveTexts) {
    StoredSettings::write("tok-2", StoredSettings::token);
    service().on("profit", accepted());
    askProfit();
    EXPECT_EQ(bodies("profit")[0], json({{"req_type", "profit"},
                                         {"token", "tok-2"},
                                         {"id", "42"},
                                         {"page", "1"},
                                         {"offset", "10"}}));
}

TEST_F(HomeOperationsTest, DateTimePatternIsTheServicesFullDate) {
    EXPECT_EQ(dateTimePattern(), "Y-m-d H:i:s");
}

// ---------------------------------------------------------------------------
// Dashboard fields, each by its one JSON type

struct DashboardFieldCase {
    // Becomes the last part of the test's name through ByName, so it must be unique in its suite
    // and hold only letters, digits and underscores.
    std::string name;
    // The keys merged into an otherwise good reply, so that a failure points to these keys alone.
    json members;
    // A pointer to member lets the one test body below check whichever field the case names.
    std::string DashboardReceived::*field;
    // An empty text here means the key was ignored and the field kept its default.
    std::string expected;
};

class DashboardFieldTest : public HomeOperationsTest,
                           public ::testing::WithParamInterface<DashboardFieldCase> {};

TEST_P(DashboardFieldTest, ReadsTheKeyByItsType) {
    // The base is an accepted reply with an empty result. update() adds the case's keys to it and
    // replaces those of the same name.
    json body = {{"ok", "true"}, {"result", json::array()}};
    body.update(GetParam().members);
    service().on("dashboard", Reply::json(body));
    const auto& reply = askDashboard();
    // Holds for the ignored cases too: a key of the wrong type costs only its own field and does
    // not turn the reply into a failure.
    EXPECT_EQ(reply.ok, "true");
    EXPECT_EQ(reply.*(GetParam().field), GetParam().expected);
}

// Text keys drop numbers and null. Count keys take whole numbers, so 7 and 7.0 both give "7" and
// -3 gives "-3", while 7.5, the text "7" and true give an empty text. Date keys take text and cut
// it by position: "20200314" becomes "2020-03-14", an empty text is filled up to "0000-00-00", and
// the same digits sent as a number are ignored.
INSTANTIATE_TEST_SUITE_P(
    Keys, DashboardFieldTest,
    ::testing::Values(
        DashboardFieldCase{"WalletText", {{"wallet", "12.5"}}, &DashboardReceived::wallet, "12.5"},
        DashboardFieldCase{
            "WalletNumberIgnored", {{"wallet", 12.5}}, &DashboardReceived::wallet, ""},
        DashboardFieldCase{"NameText", {{"name", "Ann"}}, &DashboardReceived::name, "Ann"},
        DashboardFieldCase{"NameNumberIgnored", {{"name", 5}}, &DashboardReceived::name, ""},
        DashboardFieldCase{"TypeText", {{"type", "1"}}, &DashboardReceived::type, "1"},
        DashboardFieldCase{"TypeNumberIgnored", {{"type", 1}}, &DashboardReceived::type, ""},
        DashboardFieldCase{"IdText", {{"id", "42"}}, &DashboardReceived::id, "42"},
        DashboardFieldCase{
            "HaveMessage", {{"have_message", "1"}}, &DashboardReceived::have_message, "1"},
        DashboardFieldCase{"LeftHand", {{"left_hand", "1"}}, &DashboardReceived::left_hand, "1"},
        DashboardFieldCase{
            "RightHandNullIgnored", {{"right_hand", nullptr}}, &DashboardReceived::right_hand, ""},
        DashboardFieldCase{"InviteWhole", {{"invite", 7}}, &DashboardReceived::invite, "7"},
        DashboardFieldCase{
            "InviteWholeAsFloat", {{"invite", 7.0}}, &DashboardReceived::invite, "7"},
        DashboardFieldCase{"InviteNegative", {{"invite", -3}}, &DashboardReceived::invite, "-3"},
        DashboardFieldCase{"InviteTextIgnored", {{"invite", "7"}}, &DashboardReceived::invite, ""},
        DashboardFieldCase{
            "InviteFractionIgnored", {{"invite", 7.5}}, &DashboardReceived::invite, ""},
        DashboardFieldCase{
            "InviteTrueIsNoNumber", {{"invite", true}}, &DashboardReceived::invite, ""},
        DashboardFieldCase{
            "CountWhole", {{"binary_total_count", 3}}, &DashboardReceived::binary_total_count, "3"},
        DashboardFieldCase{"CountFalseIsNoNumber",
                           {{"normal_statistic_count", false}},
                           &DashboardReceived::normal_statistic_count,
                           ""},
        DashboardFieldCase{"UpdateDatePadded",
                           {{"binary_update_date", "20200314"}},
                           &DashboardReceived::binary_update_date,
                           "2020-03-14"},
        DashboardFieldCase{"EmptyDateGivesZeros",
                           {{"binary_weekly_start_date", ""}},
                           &DashboardReceived::binary_weekly_start_date,
                           "0000-00-00"},
        DashboardFieldCase{"EndDate",
                           {{"binary_weekly_end_date", "20211231"}},
                           &DashboardReceived::binary_weekly_end_date,
                           "2021-12-31"},
        DashboardFieldCase{"DateNumberIgnored",
                           {{"binary_update_date", 20200314}},
                           &DashboardReceived::binary_update_date,
                           ""}),
    ByName());

// ---------------------------------------------------------------------------
// Dashboard tables

TEST_F(HomeOperationsTest, CostRowsKeepTheirNumberTextsAndLeaveOutAnAbsentSource) {
    // The rows mix whole and fractional numbers on purpose: left_cost is sent as 100 and
    // right_count as 2.0, so the expected form must follow from the key and not from how the
    // number was written. The second row sends a null source, the weekly row none at all.
    service().on("dashboard", accepted({{"binary_total_count", 3},
                                        {"binary_total_table",
                                         {{{"source", "A"},
                                           {"left_cost", 100},
                                           {"left_count", 3},
                                           {"right_cost", 12.5},
                                           {"right_count", 2.0},
                                           {"extra", "dropped"}},
                                          {{"source", nullptr},
                                           {"left_cost", 0.30000000000000004},
                                           {"left_count", 0},
                                           {"right_cost", 1e15},
                                           {"right_count", 1}}}},
                                        {"binary_weekly_table",
                                         {{{"left_cost", 0.00001},
                                           {"left_count", 1},
                                           {"right_cost", 5},
                                           {"right_count", 1}}}}}));
    const auto& reply = askDashboard();
    EXPECT_EQ(reply.binary_total_count, "3");  // the count is not compared with the rows
    // Costs read as floating-point texts, so 100 gives "100.0", 0.30000000000000004 shortens to
    // "0.3" and 1e15 turns to an exponent. Counts read as whole numbers, so 2.0 gives "2". The
    // null source leaves no key behind, and the unknown key "extra" is dropped.
    EXPECT_EQ(reply.binary_total_table, (RowList{{{"source", "A"},
                                                  {"left_cost", "100.0"},
                                                  {"left_count", "3"},
                                                  {"right_cost", "12.5"},
                                                  {"right_count", "2"}},
                                                 {{"left_cost", "0.3"},
                                                  {"left_count", "0"},
                                                  {"right_cost", "1e+15"},
                                                  {"right_count", "1"}}}));
    // The small end of the same cost format: 0.00001 becomes "1e-05", with a two-digit exponent,
    // while 5 gains its ".0".
    EXPECT_EQ(reply.binary_weekly_table, (RowList{{{"left_cost", "1e-05"},
                                                   {"left_count", "1"},
                                                   {"right_cost", "5.0"},
                                                   {"right_count", "1"}}}));
}

TEST_F(HomeOperationsTest, ProfitRowsConvertTheirDatesAndDetailLines) {
    // The first detail holds a backslash followed by the letter n and, later, a real line break.
    // The second row has an eight-digit date with no time, and numbers where texts are expected.
    service().on("dashboard",
                 accepted({{"binary_profit_table",
                            {{{"date", "20200314153045"}, {"amount", "5"}, {"detail", "a\\nb\nc"}},
                             {{"date", "20200314"}, {"amount", 5}, {"detail", 1}}}}}));
    const auto& reply = askDashboard();
    // Both kinds of break come out as a real line break. Without a time the day's digits are
    // repeated for hour, minute and second, so "20200314" ends in 14:14:14. The numeric amount and
    // detail are dropped, yet the row itself stays.
    EXPECT_EQ(reply.binary_profit_table,
              (RowList{{{"date", "2020-03-14 15:30:45"}, {"amount", "5"}, {"detail", "a\nb\nc"}},
                       {{"date", "2020-03-14 14:14:14"}}}));
}

TEST_F(HomeOperationsTest, StatisticRowsTakeWholeNumbersAndTexts) {
    // level, count and today_count are sent as numbers and profit as text, each in its accepted
    // type. Only today_profit is wrong, a number where text is read, and so it is the one key
    // missing from the expected row. A today_count of 0 is a value and stays as "0".
    service().on("dashboard", accepted({{"normal_statistic_count", 1},
                                        {"normal_statistic_table",
                                         {{{"level", 1},
                                           {"count", 4.0},
                                           {"profit", "9.5"},
                                           {"today_count", 0},
                                           {"today_profit", 2}}}}}));
    const auto& reply = askDashboard();
    EXPECT_EQ(reply.normal_statistic_count, "1");
    EXPECT_EQ(reply.normal_statistic_table,
              (RowList{{{"level", "1"}, {"count", "4"}, {"profit", "9.5"}, {"today_count", "0"}}}));
}

TEST_F(HomeOperationsTest, ATableWithAnElementNotAnObjectStaysEmpty) {
    // A complete row that would be accepted by itself, so only the 5 beside it can be the reason
    // the weekly table stays empty.
    json row = {{"left_cost", 1}, {"left_count", 1}, {"right_cost", 1}, {"right_count", 1}};
    // Three ways to end with no rows: one bad element rejects the whole array with its good row,
    // an empty array has nothing to give, and a text is no array at all.
    service().on("dashboard", accepted({{"binary_weekly_table", json::array({row, 5})},
                                        {"binary_total_table", json::array()},
                                        {"binary_profit_table", "rows"}}));
    const auto& reply = askDashboard();
    EXPECT_TRUE(reply.binary_weekly_table.empty());
    EXPECT_TRUE(reply.binary_total_table.empty());
    EXPECT_TRUE(reply.binary_profit_table.empty());
}

// ---------------------------------------------------------------------------
// The envelope's failures reach both operations

struct FailureCase {
    std::string name;
    Reply reply;
    // The result_code expected in both replies; empty where the envelope sets none.
    std::string code;
    std::string result;
};

class HomeFailureTest : public HomeOperationsTest,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HomeFailureTest, DashboardAndProfitReportTheEnvelopesCodes) {
    // One scripted reply serves both operations, so they have to turn the same failure into the
    // same code and text.
    service().on("dashboard", GetParam().reply);
    service().on("profit", GetParam().reply);
    // This reference stays valid through the profit request below, since the recorder keeps the
    // two replies in separate members.
    const auto& dashboard = askDashboard();
    EXPECT_EQ(dashboard.ok, "false");
    EXPECT_EQ(dashboard.result_code, GetParam().code);
    EXPECT_EQ(dashboard.result, GetParam().result);
    // The status 500 case sends a wallet of "9", so an empty text here shows that the body of a
    // failed reply was not read.
    EXPECT_EQ(dashboard.wallet, "");
    const auto& profit = askProfit();
    EXPECT_EQ(profit.ok, "false");
    EXPECT_EQ(profit.result_code, GetParam().code);
    EXPECT_EQ(profit.result, GetParam().result);
    EXPECT_EQ(profit.wallet, "");
}

// Expected word for word as the result text that goes with code "0".
const std::string kConnect = "Can't connect to server! please check your internet connection.";

// A status other than 200 gives "0" and a body that does not parse gives "1"; a bare true counts
// as unparsed too. A top-level array parses but has no keys, so the code and text stay empty. For
// a refusal the last element of result is the code and the text before it gains a line break, so
// {"Done", "0104"} gives "0104" and "Done\n". A number in result voids the whole list.
INSTANTIATE_TEST_SUITE_P(
    Failures, HomeFailureTest,
    ::testing::Values(
        FailureCase{"StatusNot200BodyUnread", Reply::json({{"ok", "true"}, {"wallet", "9"}}, 500),
                    "0", kConnect},
        FailureCase{"NotJson", Reply::raw("<html>"), "1", "unknown error! code: 1"},
        FailureCase{"BareTrueIsNotJson", Reply::raw("true"), "1", "unknown error! code: 1"},
        FailureCase{"TopLevelArrayKeepsDefaults", Reply::raw("[{\"ok\":\"true\"}]"), "", ""},
        FailureCase{"RefusedWithCode", refused({"Done", "0104"}), "0104", "Done\n"},
        FailureCase{"ResultWithANumberIgnored",
                    Reply::json({{"ok", "false"}, {"result", {"Done", 4}}}), "", ""}),
    ByName());

// ---------------------------------------------------------------------------
// Profit

TEST_F(HomeOperationsTest, ProfitReadsAPageWithItsCountsAndRows) {
    // Ten rows told apart by their index, which is both the last digit of the seconds and the
    // amount: row 3 has the date 20200314153043 and the amount "3".
    json rows = json::array();
    for (int i = 0; i < 10; ++i)
        rows.push_back({{"date", "2020031415304" + std::to_string(i)},
                        {"amount", std::to_string(i)},
                        {"detail_title", "T"},
                        {"detail_text", "X"},
                        {"other", "dropped"}});
    service().on("profit", accepted({{"page_count", 3},
                                     {"result_count", 10.0},
                                     {"wallet", "50 USDT"},
                                     {"total", "70 USDT"},
                                     {"result_table", rows}}));
    // The ticket says page 2 while askProfit sends page "1" in the body, so the ticket checked at
    // the end cannot have been rebuilt from the request's page.
    const auto& reply = askProfit({7, 2});
    EXPECT_EQ(reply.ok, "true");
    EXPECT_EQ(reply.page_count, "3");
    EXPECT_EQ(reply.result_count, "10");
    EXPECT_EQ(reply.wallet, "50 USDT");
    EXPECT_EQ(reply.total, "70 USDT");
    // Ends the test on a short table, because the next check indexes row 3.
    ASSERT_EQ(reply.result_table.size(), 10u);
    EXPECT_EQ(reply.result_table[3], (Row{{"date", "2020-03-14 15:30:43"},
                                          {"amount", "3"},
                                          {"detail_title", "T"},
                                          {"detail_text", "X"}}));
    // The reply comes back with the ticket of its request.
    EXPECT_EQ(reply.ticket.generation, 7u);
    EXPECT_EQ(reply.ticket.page, 2);
}

struct ProfitFieldCase {
    std::string name;
    json members;
    std::string ProfitReceived::*field;
    std::string expected;
};

class ProfitFieldTest : public HomeOperationsTest,
                        public ::testing::WithParamInterface<ProfitFieldCase> {};

TEST_P(ProfitFieldTest, ReadsTheKeyByItsType) {
    // A case may replace "ok" here as well: a literal true merged over the text "true" is what the
    // last case of the suite relies on.
    json body = {{"ok", "true"}, {"result", json::array()}};
    body.update(GetParam().members);
    service().on("profit", Reply::json(body));
    EXPECT_EQ(askProfit().*(GetParam().field), GetParam().expected);
}

// The counts follow the dashboard's whole-number rule, and wallet and total are read as text only.
// PageCountAbsent passes json::object() because update() throws on the null that empty braces
// would give. OkLiteralTrueIsNotTrue shows that success needs the text "true": a JSON true reads
// as "false".
INSTANTIATE_TEST_SUITE_P(
    Keys, ProfitFieldTest,
    ::testing::Values(
        ProfitFieldCase{
            "PageCountWholeFloat", {{"page_count", 3.0}}, &ProfitReceived::page_count, "3"},
        ProfitFieldCase{
            "PageCountFraction", {{"page_count", 3.5}}, &ProfitReceived::page_count, ""},
        ProfitFieldCase{"PageCountText", {{"page_count", "3"}}, &ProfitReceived::page_count, ""},
        ProfitFieldCase{"PageCountTrue", {{"page_count", true}}, &ProfitReceived::page_count, ""},
        ProfitFieldCase{"PageCountAbsent", json::object(), &ProfitReceived::page_count, ""},
        ProfitFieldCase{
            "ResultCountNull", {{"result_count", nullptr}}, &ProfitReceived::result_count, ""},
        ProfitFieldCase{"WalletNumber", {{"wallet", 5}}, &ProfitReceived::wallet, ""},
        ProfitFieldCase{"TotalNumber", {{"total", 5.5}}, &ProfitReceived::total, ""},
        ProfitFieldCase{"TotalText", {{"total", "5.5"}}, &ProfitReceived::total, "5.5"},
        ProfitFieldCase{"OkLiteralTrueIsNotTrue", {{"ok", true}}, &ProfitReceived::ok, "false"}),
    ByName());

TEST_F(HomeOperationsTest, ProfitRowsKeepOnlyTextKeysAndNeedADate) {
    // Four rows go in and two come out. The second has no date and the third has a number for it,
    // so both are dropped whole. The first only loses its numeric amount.
    service().on("profit", accepted({{"result_table",
                                      {{{"date", "20200314"}, {"amount", 5}, {"detail_title", "T"}},
                                       {{"amount", "9"}},
                                       {{"date", 20200314}, {"amount", "8"}},
                                       {{"date", "20201231235959"}, {"detail_text", "X"}}}}}));
    const auto& reply = askProfit();
    EXPECT_EQ(reply.result_table,
              (RowList{{{"date", "2020-03-14 14:14:14"}, {"detail_title", "T"}},
                       {{"date", "2020-12-31 23:59:59"}, {"detail_text", "X"}}}));
}

TEST_F(HomeOperationsTest, ProfitTableWithAStringAmongObjectsStaysEmpty) {
    // The object beside the string is a valid row by itself, so an empty table shows that one bad
    // element rejects them all.
    service().on("profit",
                 accepted({{"result_table", json::array({{{"date", "20200314000000"}}, "x"})}}));
    EXPECT_TRUE(askProfit().result_table.empty());
}

TEST_F(HomeOperationsTest, AFurtherPageReachesItsOwnHandlerWithItsTicket) {
    service().on("profit",
                 accepted({{"result_count", 1}, {"result_table", {{{"date", "20200314000000"}}}}}));
    // The page text in the body and the ticket's page are separate arguments. Both say 3 here, and
    // the checks below look at each where it ends up.
    ProfitApi().requestMore(ProfitSend("42", "3", "10"), recorder, PagedList::Ticket{4, 3});
    ASSERT_TRUE(runUntil([&] { return recorder->moreProfit.has_value(); }));
    // The first-page handler must not have run, or a caller would replace its list with the
    // further page.
    EXPECT_FALSE(recorder->profit.has_value());
    EXPECT_EQ(recorder->moreProfit->ticket.page, 3);
    EXPECT_EQ(recorder->moreProfit->result_count, "1");
    EXPECT_EQ(bodies("profit")[0]["page"], "3");
}

}  // namespace
}  // namespace hometest
