// The five shop and support operations: their request bodies, and their replies read key by
// key, through real HTTP to the double.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ShopTest.h"
#include "app/api/StoreItemAddApi.h"
#include "app/api/StoreItemApi.h"
#include "app/api/StoreListApi.h"
#include "app/api/TicketApi.h"
#include "app/api/TicketSendApi.h"
#include "app/shell/StoredSettings.h"

using support::Reply;
using support::service;

namespace shoptest {
namespace {

// Stands in for the calling screens: takes each reply on the main queue as they do, through
// the handler each request function names.
class OperationRecorder : public std::enable_shared_from_this<OperationRecorder> {
  public:
    // Replies travel in pairs of functions: a deliver function receives the reply from the
    // operation, handOver passes it on, and the matching handle function stores it in its field. A
    // filled field therefore proves the whole path, not just that the operation finished.
    void deliverStoreListReply(StoreListReceived reply) {
        handOver(&OperationRecorder::handleStoreListReply, std::move(reply));
    }
    void handleStoreListReply(const StoreListReceived& reply) { firstList = reply; }
    // Later pages have their own handler and field, so a test can tell which of the two list
    // request functions answered.
    void deliverMoreStoreListReply(StoreListReceived reply) {
        handOver(&OperationRecorder::handleMoreStoreListReply, std::move(reply));
    }
    void handleMoreStoreListReply(const StoreListReceived& reply) { moreList = reply; }
    void deliverStoreItemReply(StoreItemReceived reply) {
        handOver(&OperationRecorder::handleStoreItemReply, std::move(reply));
    }
    void handleStoreItemReply(const StoreItemReceived& reply) { item = reply; }
    void deliverStoreItemAddReply(StoreItemAddReceived reply) {
        handOver(&OperationRecorder::handleStoreItemAddReply, std::move(reply));
    }
    void handleStoreItemAddReply(const StoreItemAddReceived& reply) { add = reply; }
    void deliverTicketReply(TicketReceived reply) {
        handOver(&OperationRecorder::handleTicketReply, std::move(reply));
    }
    void handleTicketReply(const TicketReceived& reply) { firstTicket = reply; }
    void deliverMoreTicketReply(TicketReceived reply) {
        handOver(&OperationRecorder::handleMoreTicketReply, std::move(reply));
    }
    void handleMoreTicketReply(const TicketReceived& reply) { moreTicket = reply; }
    void deliverTicketSendReply(TicketSendReceived reply) {
        handOver(&OperationRecorder::handleTicketSendReply, std::move(reply));
    }
    void handleTicketSendReply(const TicketSendReceived& reply) { send = reply; }

    // An empty optional means that no reply has come yet. A stored reply stays until it is reset,
    // so a test that sends the same operation twice must clear the field in between.
    std::optional<StoreListReceived> firstList, moreList;
    std::optional<StoreItemReceived> item;
    std::optional<StoreItemAddReceived> add;
    std::optional<TicketReceived> firstTicket, moreTicket;
    std::optional<TicketSendReceived> send;

  private:
    // The reply type is deduced from both the handler and the reply, so a handler paired with the
    // wrong reply fails to compile. shared_from_this requires the recorder to be owned by a
    // shared_ptr; on a plain local object it would throw.
    template <class Received>
    void handOver(void (OperationRecorder::*handle)(const Received&), Received reply) {
        envelope::handOver(envelope::HandOver::sync, shared_from_this(), handle, std::move(reply));
    }
};

class OperationsTest : public ShopTest {
  protected:
    // Takes a pointer to one of the recorder's optional fields and runs until that field is
    // filled. The result refers into the recorder and is valid until the field is reset or
    // overwritten, which is why tests that read two replies take a copy of the first.
    template <class Field>
    const auto& waitFor(Field field) {
        EXPECT_TRUE(runUntil([&] { return ((*recorder).*field).has_value(); }));
        return *((*recorder).*field);
    }

    // GoogleTest builds a new fixture for each test, so no reply carries over from one test to the
    // next.
    std::shared_ptr<OperationRecorder> recorder = std::make_shared<OperationRecorder>();
};

// ---------------------------------------------------------------------------
// Request bodies: exactly the operation's members, every value a JSON string.

struct BodyCase {
    std::string name;
    // Serves twice: as the operation to wait for at the double and as the key under which its
    // bodies are looked up.
    std::string reqType;
    // The recorder is passed in because the cases are built before any fixture exists, so they
    // cannot capture one.
    std::function<void(const std::shared_ptr<OperationRecorder>&)> send;
    json body;
};

class RequestBodyTest : public OperationsTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(RequestBodyTest, SendsExactlyTheOperationsMembersAsStrings) {
    // One reply for whatever operation arrives lets the same test body serve all five cases.
    service().otherwise(accepted());
    GetParam().send(recorder);
    ASSERT_TRUE(service().waitFor(GetParam().reqType, 1));
    // Finishes the reply and gives a stray second request time to show up; the comparison with a
    // list of one body would then fail.
    settle();
    EXPECT_EQ(bodies(GetParam().reqType), std::vector<json>{GetParam().body});
}

// The token is not among the arguments: it comes from the stored settings and still has to appear
// in each body. The list arguments are id, page, offset and type in that order, so "15", "2",
// "10", "1" puts "1" under type. The page ticket given to the list and conversation requests stays
// out of the body.
INSTANTIATE_TEST_SUITE_P(
    Operations, RequestBodyTest,
    ::testing::Values(
        BodyCase{
            "DownloadListSecondPage",
            "store_list",
            [](auto r) { StoreListApi().requestMore(StoreListSend("15", "2", "10", "1"), {}, r); },
            {{"req_type", "store_list"},
             {"token", "tok"},
             {"id", "15"},
             {"type", "1"},
             {"page", "2"},
             {"offset", "10"}}},
        BodyCase{"Item",
                 "store_item",
                 [](auto r) { StoreItemApi().request(StoreItemSend("15", "a7"), r); },
                 {{"req_type", "store_item"}, {"token", "tok"}, {"id", "15"}, {"app", "a7"}}},
        BodyCase{"ItemAdd",
                 "store_item_add",
                 [](auto r) { StoreItemAddApi().request(StoreItemAddSend("15", "a7"), r); },
                 {{"req_type", "store_item_add"}, {"token", "tok"}, {"id", "15"}, {"app", "a7"}}},
        BodyCase{"Conversation",
                 "ticket",
                 [](auto r) { TicketApi().request(TicketSend("15", "1", "10"), {}, r); },
                 {{"req_type", "ticket"},
                  {"token", "tok"},
                  {"id", "15"},
                  {"page", "1"},
                  {"offset", "10"}}},
        BodyCase{"MessageWithPicture",
                 "ticket_send",
                 [](auto r) {
                     // The attachment text has a line break in the middle, which must come through
                     // JSON escaping unchanged, neither dropped nor turned into a plain newline.
                     TicketSendApi().request(
                         TicketSendSend("15", "Hello",
                                        std::make_shared<const std::string>("iVBO\r\nRw==")),
                         r);
                 },
                 {{"req_type", "ticket_send"},
                  {"token", "tok"},
                  {"id", "15"},
                  {"text", "Hello"},
                  {"attach", "iVBO\r\nRw=="}}}),
    ByName());

TEST_F(OperationsTest, ARecordMadeWithNoTokenStoredSendsAnEmptyToken) {
    // The value comes first and the key second. The token has to be emptied before the record is
    // made for the request to go out without one.
    StoredSettings::write("", StoredSettings::token);
    service().on("store_item_add", accepted());
    StoreItemAddApi().request(StoreItemAddSend("", "a7"), recorder);
    EXPECT_EQ(waitFor(&OperationRecorder::add).ok, "true");
    // An empty value is sent as an empty string and not left out: at() would throw if the member
    // were missing.
    EXPECT_EQ(bodies("store_item_add").at(0).at("token"), "");
    EXPECT_EQ(bodies("store_item_add").at(0).at("id"), "");
}

// ---------------------------------------------------------------------------
// The shop list: numbers as decimal or whole-number text, mistyped keys left empty.

struct ListCase {
    // A case holds a whole Reply rather than a JSON body, because some need another status or a
    // body that is not an object. The check is a function so that a case can look at just the
    // fields it is about.
    std::string name;
    Reply reply;
    std::function<void(const StoreListReceived&)> check;
};

class StoreListReplyTest : public OperationsTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(StoreListReplyTest, ReadsEachKeyByItsType) {
    service().on("store_list", GetParam().reply);
    // The plain request function is used here, so the reply has to be awaited in firstList and not
    // in moreList.
    StoreListApi().request(StoreListSend("15", "1", "10", "0"), {}, recorder);
    GetParam().check(waitFor(&OperationRecorder::firstList));
}

// Wrong types are dropped at the level where they occur. A mistyped key in a row costs that key
// alone, but an element of result_table that is not an object, such as "2" beside a good row,
// empties the whole table.
INSTANTIATE_TEST_SUITE_P(
    Replies, StoreListReplyTest,
    ::testing::Values(ListCase{"Numbers",
                               accepted({{"maximum", 100},
                                         {"downloaded", 25.5},
                                         {"page_count", 3},
                                         {"result_count", 2}}),
                               [](const StoreListReceived& r) {
                                   EXPECT_EQ(r.ok, "true");
                                   // The two amounts are read as decimals and the two counts as
                                   // whole numbers, so 100 becomes "100.0" while a page_count of 3
                                   // stays "3".
                                   EXPECT_EQ(r.maximum, "100.0");
                                   EXPECT_EQ(r.downloaded, "25.5");
                                   EXPECT_EQ(r.page_count, "3");
                                   EXPECT_EQ(r.result_count, "2");
                               }},
                      ListCase{"LargeAndWholeValuedFloats",
                               accepted({{"maximum", 1e16},
                                         {"downloaded", 0},
                                         {"page_count", 3.0},
                                         {"result_count", -1}}),
                               [](const StoreListReceived& r) {
                                   // Large amounts switch to exponent form, and zero keeps its
                                   // decimal place as "0.0".
                                   EXPECT_EQ(r.maximum, "1e+16");
                                   EXPECT_EQ(r.downloaded, "0.0");
                                   // A float is accepted as a count when it has no fraction: 3.0
                                   // gives "3", while 2.5 in the next case gives nothing.
                                   EXPECT_EQ(r.page_count, "3");
                                   EXPECT_EQ(r.result_count, "-1");
                               }},
                      ListCase{"MistypedKeysStayEmpty",
                               Reply::json({{"ok", true},
                                            {"maximum", "100"},
                                            {"downloaded", nullptr},
                                            {"page_count", 2.5},
                                            {"result_count", "3"}}),
                               [](const StoreListReceived& r) {
                                   // The boolean true does not count as success; ok has to be the
                                   // text "true". The reverse holds for the amounts, where the
                                   // text "100" is refused because a number is expected.
                                   EXPECT_EQ(r.ok, "false");
                                   EXPECT_EQ(r.maximum, "");
                                   EXPECT_EQ(r.downloaded, "");
                                   EXPECT_EQ(r.page_count, "");
                                   EXPECT_EQ(r.result_count, "");
                               }},
                      ListCase{"RowKeysByType",
                               accepted({{"result_table",
                                          {{{"id", 7},
                                            {"title", "T"},
                                            {"size", "1 MB"},
                                            {"cost", 5},
                                            {"added", "1"},
                                            {"img_id", "i"},
                                            {"img_ext", "png"},
                                            {"x", "y"}},
                                           {{"id", "8"}, {"cost", "5"}}}}}),
                               [](const StoreListReceived& r) {
                                   // A dropped key is absent from the row, not present with an
                                   // empty value. The first row loses its numeric id and the
                                   // unknown x, and its cost 5 becomes "5.0". The second row keeps
                                   // its text id but loses cost, which was sent as text.
                                   EXPECT_EQ(r.result_table, (RowList{{{"title", "T"},
                                                                       {"size", "1 MB"},
                                                                       {"cost", "5.0"},
                                                                       {"added", "1"},
                                                                       {"img_id", "i"},
                                                                       {"img_ext", "png"}},
                                                                      {{"id", "8"}}}));
                               }},
                      ListCase{
                          "AnElementNotAnObjectDropsTheTable",
                          accepted({{"result_table", {{{"id", "1"}}, "2"}}}),
                          [](const StoreListReceived& r) { EXPECT_TRUE(r.result_table.empty()); }},
                      ListCase{"MessagesAndTheLastCode", refused({"First", "0201", "Second"}),
                               [](const StoreListReceived& r) {
                                   // The entries of result are sorted by kind: the numeric text
                                   // becomes the code, and the others are joined in order with a
                                   // newline after each, the last one included.
                                   EXPECT_EQ(r.result, "First\nSecond\n");
                                   EXPECT_EQ(r.result_code, "0201");
                               }},
                      ListCase{"AResultWithANumberIsIgnored",
                               Reply::json({{"ok", "false"}, {"result", {"Message", 3}}}),
                               [](const StoreListReceived& r) {
                                   // One entry that is not text discards the whole array, so even
                                   // the readable "Message" is lost.
                                   EXPECT_EQ(r.result, "");
                                   EXPECT_EQ(r.result_code, "");
                               }},
                      ListCase{"Status404", Reply::json({{"ok", "true"}, {"maximum", 1}}, 404),
                               [](const StoreListReceived& r) {
                                   // A failed status is reported as code "0" and the body is not
                                   // read, so maximum stays empty although it was sent. An empty
                                   // body or a bare number gives code "1" instead.
                                   EXPECT_EQ(r.result_code, "0");
                                   EXPECT_EQ(r.maximum, "");
                               }},
                      ListCase{"EmptyBody", Reply::raw(""),
                               [](const StoreListReceived& r) { EXPECT_EQ(r.result_code, "1"); }},
                      ListCase{"BareNumber", Reply::raw("5"),
                               [](const StoreListReceived& r) { EXPECT_EQ(r.result_code, "1"); }},
                      ListCase{"TopLevelArray", Reply::raw(R"([{"ok":"true"}])"),
                               [](const StoreListReceived& r) {
                                   // An array is valid JSON without any of the expected keys, so
                                   // it reads like a reply with everything missing: not ok, and
                                   // with no code, unlike the bare number above.
                                   EXPECT_EQ(r.ok, "false");
                                   EXPECT_EQ(r.result, "");
                                   EXPECT_EQ(r.result_code, "");
                               }}),
    ByName());

TEST_F(OperationsTest, EachListRequestFunctionAnswersThroughItsOwnHandlerWithItsTicket) {
    service().on("store_list", accepted({{"page_count", 2}}));
    // The ticket {7, 2} is a generation and a page. It never reaches the service, so finding both
    // values in the reply shows that the operation carried them along by itself.
    StoreListApi().requestMore(StoreListSend("15", "2", "10", "0"), {7, 2}, recorder);
    const auto& more = waitFor(&OperationRecorder::moreList);
    EXPECT_EQ(more.ticket.generation, 7u);
    EXPECT_EQ(more.ticket.page, 2);
    // The first-page field staying empty shows that the reply went to one handler and not to both.
    EXPECT_FALSE(recorder->firstList);

    service().on("ticket", accepted({{"page_count", 2}}));
    // The conversation is checked from the other side: its first-page function must leave
    // moreTicket empty.
    TicketApi().request(TicketSend("15", "1", "10"), {9, 1}, recorder);
    EXPECT_EQ(waitFor(&OperationRecorder::firstTicket).ticket.generation, 9u);
    EXPECT_FALSE(recorder->moreTicket);
}

// ---------------------------------------------------------------------------
// The item: its cost as decimal text, the pictures count as text only.

struct ItemCase {
    std::string name;
    // Plain JSON is enough here, as all of these cases answer with the default status and differ
    // in their keys alone.
    json body;
    std::function<void(const StoreItemReceived&)> check;
};

class StoreItemReplyTest : public OperationsTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(StoreItemReplyTest, ReadsEachKeyByItsType) {
    service().on("store_item", Reply::json(GetParam().body));
    StoreItemApi().request(StoreItemSend("15", "a7"), recorder);
    GetParam().check(waitFor(&OperationRecorder::item));
}

// The same kind of value is read differently from one operation to the next: image_list_count must
// be text here, while the shop list takes its counts as numbers.
INSTANTIATE_TEST_SUITE_P(
    Replies, StoreItemReplyTest,
    ::testing::Values(ItemCase{"AllKeys",
                               {{"ok", "true"},
                                {"url", "https://apps.example/a7"},
                                {"id", "a7"},
                                {"title", "Maps"},
                                {"text", "A map"},
                                {"cost", 12.5},
                                {"size", "3 MB"},
                                {"added", "0"},
                                {"img_id", "m"},
                                {"img_ext", "jpg"},
                                {"image_list_count", "2"},
                                {"image_list",
                                 {{{"img_id", "a"}, {"img_ext", "png"}, {"x", 1}},
                                  {{"img_id", 5}, {"img_ext", "png"}}}}},
                               [](const StoreItemReceived& r) {
                                   EXPECT_EQ(r.ok, "true");
                                   EXPECT_EQ(r.url, "https://apps.example/a7");
                                   EXPECT_EQ(r.id, "a7");
                                   EXPECT_EQ(r.title, "Maps");
                                   EXPECT_EQ(r.text, "A map");
                                   EXPECT_EQ(r.cost, "12.5");
                                   EXPECT_EQ(r.size, "3 MB");
                                   EXPECT_EQ(r.added, "0");
                                   EXPECT_EQ(r.img_id, "m");
                                   EXPECT_EQ(r.img_ext, "jpg");
                                   EXPECT_EQ(r.image_list_count, "2");
                                   // The second picture loses its numeric img_id but keeps its
                                   // place as a row, so the list still has two entries to match
                                   // the count.
                                   EXPECT_EQ(r.image_list,
                                             (RowList{{{"img_id", "a"}, {"img_ext", "png"}},
                                                      {{"img_ext", "png"}}}));
                               }},
                      ItemCase{"WholeCostAndMistypedKeys",
                               {{"ok", "true"},
                                {"cost", 100},
                                {"image_list_count", 2},
                                {"added", 1},
                                {"image_list", {{{"img_id", "a"}}, 3}}},
                               [](const StoreItemReceived& r) {
                                   // Here each wrong type has its own effect: the numbers 2 and 1
                                   // leave the picture count and added empty, and the stray 3 in
                                   // image_list removes the good entry beside it as well.
                                   EXPECT_EQ(r.cost, "100.0");
                                   EXPECT_EQ(r.image_list_count, "");
                                   EXPECT_EQ(r.added, "");
                                   EXPECT_TRUE(r.image_list.empty());
                               }},
                      ItemCase{"CostAsText",
                               {{"ok", "true"}, {"cost", "100"}, {"image_list", {json::object()}}},
                               [](const StoreItemReceived& r) {
                                   EXPECT_EQ(r.cost, "");
                                   // An empty object is still an object, so it stays as one row
                                   // without keys. That is different from an empty list, which is
                                   // what a wrong element would leave.
                                   EXPECT_EQ(r.image_list, RowList{Row{}});
                               }}),
    ByName());

// ---------------------------------------------------------------------------
// The add: the status fields only.

TEST_F(OperationsTest, AnAddReplyCarriesItsStatusAndNothingElse) {
    // The queued replies are used up in order, one for each request below. The first adds an app
    // key that must leave the status fields untouched, and the second has a boolean ok and two
    // codes.
    service().then("store_item_add",
                   Reply::json({{"ok", "true"}, {"result", json::array()}, {"app", "a7"}}));
    service().then("store_item_add", Reply::json({{"ok", true}, {"result", {"0104", "0003"}}}));
    StoreItemAddApi().request(StoreItemAddSend("15", "a7"), recorder);
    // Copied rather than referenced, because the reset below destroys the stored reply.
    const auto first = waitFor(&OperationRecorder::add);
    EXPECT_EQ(first.ok, "true");
    EXPECT_EQ(first.result, "");
    EXPECT_EQ(first.result_code, "");

    // Without the reset the next wait would find the first reply still in place and return at
    // once.
    recorder->add.reset();
    StoreItemAddApi().request(StoreItemAddSend("15", "a7"), recorder);
    const auto second = waitFor(&OperationRecorder::add);
    EXPECT_EQ(second.ok, "false");
    EXPECT_EQ(second.result, "");
    // Of several codes the last one stands: "0104" then "0003" leaves "0003". As both entries are
    // codes, no message text remains.
    EXPECT_EQ(second.result_code, "0003");
}

// ---------------------------------------------------------------------------
// The conversation: whole-number counts, message rows with their dates.

TEST_F(OperationsTest, AConversationPageReadsItsCountsAndMessageRows) {
    // The second row is written out by hand to lack a date and to send seen as a number, which the
    // first row has in their proper form.
    service().on("ticket",
                 accepted({{"page_count", 3},
                           {"result_count", 2},
                           {"result_table",
                            {message("20200314153000", "Ann", "Hi", "f1", "0"),
                             {{"name", "Support"}, {"text", "Hello"}, {"seen", 1}, {"x", "y"}}}}}));
    TicketApi().request(TicketSend("15", "1", "10"), {}, recorder);
    const auto& r = waitFor(&OperationRecorder::firstTicket);
    EXPECT_EQ(r.ok, "true");
    EXPECT_EQ(r.page_count, "3");
    EXPECT_EQ(r.result_count, "2");
    // The fourteen digits are split into date and time: 20200314153000 becomes 2020-03-14
    // 15:30:00. A row without a date gets no date key at all, and the numeric seen is dropped just
    // like the unknown x.
    EXPECT_EQ(r.result_table, (RowList{{{"date", "2020-03-14 15:30:00"},
                                        {"name", "Ann"},
                                        {"text", "Hi"},
                                        {"seen", "0"},
                                        {"attach_img_id", "f1"},
                                        {"attach_img_ext", "png"},
                                        {"header_img_id", "h1"},
                                        {"header_img_ext", "png"}},
                                       {{"name", "Support"}, {"text", "Hello"}}}));
}

TEST_F(OperationsTest, ConversationCountsSentAsTextAreNotTaken) {
    // This operation takes its counts as numbers, so the text "3" and "2" are ignored. The reply
    // to a sent message has the opposite rule.
    service().on("ticket", accepted({{"page_count", "3"}, {"result_count", "2"}}));
    TicketApi().request(TicketSend("15", "1", "10"), {}, recorder);
    const auto& r = waitFor(&OperationRecorder::firstTicket);
    EXPECT_EQ(r.page_count, "");
    EXPECT_EQ(r.result_count, "");
}

TEST_F(OperationsTest, ASendReplyTakesItsCountOnlyAsTextAndItsRowsAsMessages) {
    // The numeric count is refused but the rows beside it are still read, so one mistyped key does
    // not spoil the rest of the reply. The second reply sends the count as text, to show the form
    // that is taken.
    service().then("ticket_send",
                   accepted({{"result_count", 1},
                             {"result_table", {message("20240102030405", "Ann", "Hi")}}}));
    service().then("ticket_send", accepted({{"result_count", "1"}}));
    // A null picture pointer stands for a message without an attachment.
    TicketSendApi().request(TicketSendSend("15", "Hi", nullptr), recorder);
    const auto first = waitFor(&OperationRecorder::send);
    EXPECT_EQ(first.result_count, "");
    // Asserted, not just expected, because the next line reads the first row and an empty table
    // has none.
    ASSERT_EQ(first.result_table.size(), 1u);
    EXPECT_EQ(first.result_table[0].at("date"), "2024-01-02 03:04:05");

    // Clears the first reply so that the wait below can end only on the second one.
    recorder->send.reset();
    TicketSendApi().request(TicketSendSend("15", "Hi", nullptr), recorder);
    EXPECT_EQ(waitFor(&OperationRecorder::send).result_count, "1");
}

}  // namespace
}  // namespace shoptest
