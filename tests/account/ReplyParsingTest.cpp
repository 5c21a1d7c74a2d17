// The replies of the account operations read key by key, through real HTTP to the double.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "AccountTest.h"
#include "app/api/RegisterCostApi.h"
#include "app/api/RegisterStep1Api.h"
#include "app/api/RegisterStep3Api.h"
#include "app/api/SendApprovalApi.h"
#include "app/api/SignInApi.h"
#include "platform/dispatch/MainLoop.h"

using support::Reply;
using support::service;

namespace accounttest {
namespace {

// Stands in for the calling screens: takes each reply on the main queue as they do.
class Recorder : public std::enable_shared_from_this<Recorder> {
  public:
    // Gives its reply to handOver together with the matching handler, so `cost` is still empty
    // when this returns and fills once the handler has run.
    void deliverRegisterCostReply(RegisterCostReceived reply) {
        handOver(&Recorder::handleRegisterCostReply, std::move(reply));
    }
    // Copies the reply into its field. A second reply of the same kind would replace the first.
    void handleRegisterCostReply(const RegisterCostReceived& reply) { cost = reply; }
    void deliverRegisterStep3Reply(RegisterStep3Received reply) {
        handOver(&Recorder::handleRegisterStep3Reply, std::move(reply));
    }
    void handleRegisterStep3Reply(const RegisterStep3Received& reply) { step3 = reply; }
    void deliverRegisterStep1Reply(RegisterStep1Received reply) {
        handOver(&Recorder::handleRegisterStep1Reply, std::move(reply));
    }
    void handleRegisterStep1Reply(const RegisterStep1Received& reply) { step1 = reply; }
    void deliverSignInReply(SignInReceived reply) {
        handOver(&Recorder::handleSignInReply, std::move(reply));
    }
    void handleSignInReply(const SignInReceived& reply) { signIn = reply; }
    void deliverSendApprovalReply(SendApprovalReceived reply) {
        handOver(&Recorder::handleSendApprovalReply, std::move(reply));
    }
    void handleSendApprovalReply(const SendApprovalReceived& reply) { approval = reply; }

    // Empty until the handler has run, and has_value() is the sign of arrival that ask() waits
    // for. A reply whose texts are all "" still counts as arrived, which an empty-string check
    // could not tell.
    std::optional<RegisterCostReceived> cost;
    std::optional<RegisterStep3Received> step3;
    std::optional<RegisterStep1Received> step1;
    std::optional<SignInReceived> signIn;
    std::optional<SendApprovalReceived> approval;

  private:
    // `Received` is deduced from both the handler and the reply, so pairing a reply with another
    // operation's handler does not compile.
    template <class Received>
    void handOver(void (Recorder::*handle)(const Received&), Received reply) {
        // shared_from_this() needs the Recorder to be owned by a shared_ptr already and throws
        // std::bad_weak_ptr otherwise, so a Recorder on the stack would not do.
        envelope::handOver(envelope::HandOver::async, shared_from_this(), handle, std::move(reply));
    }
};

// Common ground for the reply tests: ask() sends one record, runs the loop until the chosen field
// of the recorder is filled, and returns what arrived.
class ReplyParsingTest : public AccountTest {
  protected:
    // `Api` is named by the caller, while `Send` and the pointer to the Recorder field are
    // deduced. The result refers into `recorder`, so it stays good for the whole test as long as
    // the same field isn't asked for again. A second ask() on one field would find it filled by
    // the first and not wait.
    template <class Api, class Send, class Field>
    const auto& ask(const Send& record, Field field) {
        // The Api object is a temporary that ends with this statement, before the wait below
        // begins. The reply comes back through `recorder`, not through the Api.
        Api().request(record, recorder);
        // EXPECT_TRUE rather than ASSERT_TRUE, because ASSERT_TRUE returns without a value and
        // this function has one to return.
        EXPECT_TRUE(runUntil([&] { return ((*recorder).*field).has_value(); }));
        return *((*recorder).*field);
    }

    // GoogleTest builds a new fixture for each test, so the five fields start empty every time.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// ---------------------------------------------------------------------------
// The cost list: every value taken only as a string, the table all or nothing.

struct CostCase {
    // One reply of the service and what must be read from it. The expected values are text
    // throughout, `ok` included.
    std::string name;
    Reply reply;
    std::string ok;
    std::string result;
    // "" when the reply yields no code. Codes are kept as text, so leading zeros as in "0104"
    // survive.
    std::string code;
    std::string count;
    // The expected rows in order. An empty list means no table was taken, which differs from a
    // list of empty rows.
    RowList rows;
};

class CostListTest : public ReplyParsingTest, public ::testing::WithParamInterface<CostCase> {};

TEST_P(CostListTest, ReadsTheCountAndRowsAsStringsOnly) {
    // The reply has to be set up before ask(), which sends the request at once.
    service().on("register_cost", GetParam().reply);
    const auto& reply = ask<RegisterCostApi>(RegisterCostSend(), &Recorder::cost);
    EXPECT_EQ(reply.ok, GetParam().ok);
    EXPECT_EQ(reply.result, GetParam().result);
    EXPECT_EQ(reply.result_code, GetParam().code);
    EXPECT_EQ(reply.result_count, GetParam().count);
    // Compares whole rows, so a key that should have been dropped fails the test just as a missing
    // one does.
    EXPECT_EQ(reply.result_table, GetParam().rows);
}

// Both rows hold strings only, so they must come through unchanged as kTwoRowsRead.
const json kTwoRows = json::array(
    {{{"id", "1"}, {"title", "A"}, {"cost", "10"}}, {{"id", "2"}, {"title", "B"}, {"cost", "20"}}});
const RowList kTwoRowsRead = {{{"id", "1"}, {"title", "A"}, {"cost", "10"}},
                              {{"id", "2"}, {"title", "B"}, {"cost", "20"}}};

// Wrong types are dropped at different depths. In NumbersAreLeftOut the numeric values go but
// their rows stay, giving two empty rows, and the count 2 reads as "". In
// AnElementNotAnObjectDropsTheTable the string "B" costs the good first row too, while the count
// "2" is kept. ObjectInsteadOfArray has one pair of braces less, which makes the JSON an object.
// MessageCodeAndTable shows that the table is read even when `ok` is "false". TopLevelArray
// parses, so unlike NotJson it gives no error text or code.
INSTANTIATE_TEST_SUITE_P(
    Replies, CostListTest,
    ::testing::Values(
        CostCase{"AllStrings", accepted({{"result_count", "2"}, {"result_table", kTwoRows}}),
                 "true", "", "", "2", kTwoRowsRead},
        CostCase{
            "NumbersAreLeftOut",
            accepted({{"result_count", 2},
                      {"result_table",
                       {{{"id", 1}, {"title", 2}, {"cost", 10}}, {{"id", 2}, {"cost", 20.5}}}}}),
            "true", "", "", "", RowList{{}, {}}},
        CostCase{"OtherKeysAndTypesDropped",
                 accepted({{"result_table",
                            {{{"id", "1"},
                              {"title", "A"},
                              {"cost", 10},
                              {"extra", "x"},
                              {"note", nullptr}}}}}),
                 "true", "", "", "", RowList{{{"id", "1"}, {"title", "A"}}}},
        CostCase{"AnElementNotAnObjectDropsTheTable",
                 accepted({{"result_count", "2"},
                           {"result_table", {{{"id", "1"}, {"title", "A"}}, "B"}}}),
                 "true", "", "", "2", RowList{}},
        CostCase{"EmptyArray", accepted({{"result_table", json::array()}}), "true", "", "", "",
                 RowList{}},
        CostCase{"ObjectInsteadOfArray", accepted({{"result_table", {{"id", "1"}}}}), "true", "",
                 "", "", RowList{}},
        CostCase{"MessageCodeAndTable",
                 Reply::json({{"ok", "false"},
                              {"result", {"Closed today", "0104"}},
                              {"result_table", kTwoRows}}),
                 "false", "Closed today\n", "0104", "", kTwoRowsRead},
        CostCase{"NotJson", Reply::raw("<html></html>"), "false", "unknown error! code: 1", "1", "",
                 RowList{}},
        CostCase{"StatusNot200", Reply::json({{"ok", "true"}, {"result_table", kTwoRows}}, 404),
                 "false", "Can't connect to server! please check your internet connection.", "0",
                 "", RowList{}},
        CostCase{"TopLevelArray", Reply::raw(R"([{"ok":"true"}])"), "false", "", "", "",
                 RowList{}}),
    ByName());

// ---------------------------------------------------------------------------
// The registration: its message read whatever `ok` says.

struct MessageCase {
    // One reply to the registration, with the status values expected as in CostCase and the
    // `message` text besides.
    std::string name;
    Reply reply;
    std::string ok;
    std::string result;
    std::string code;
    // "" stands for a message that is absent, not a string, or in a body that was not read.
    std::string message;
};

class RegistrationReplyTest : public ReplyParsingTest,
                              public ::testing::WithParamInterface<MessageCase> {};

TEST_P(RegistrationReplyTest, ReadsTheMessageOnlyAsText) {
    // The seven arguments below are fillers. The outcome of each case depends on this reply alone.
    service().on("register_step_3", GetParam().reply);
    const auto& reply = ask<RegisterStep3Api>(RegisterStep3Send("m", "i", "1", "n", "t", "a", "c"),
                                              &Recorder::step3);
    EXPECT_EQ(reply.ok, GetParam().ok);
    EXPECT_EQ(reply.result, GetParam().result);
    EXPECT_EQ(reply.result_code, GetParam().code);
    EXPECT_EQ(reply.message, GetParam().message);
}

// The number 5001 is not turned into "5001": it reads as "", the same as null. RefusedWithMessage
// splits `result` into the text "Bad approval\n" and the code "61" and still takes the message
// "m". With status 500 the body is left aside, so its `ok` of "true" and its message don't show
// and the code is "0".
INSTANTIATE_TEST_SUITE_P(
    Replies, RegistrationReplyTest,
    ::testing::Values(
        MessageCase{"Text", accepted({{"message", "Your ID is 5001"}}), "true", "", "",
                    "Your ID is 5001"},
        MessageCase{"Number", accepted({{"message", 5001}}), "true", "", "", ""},
        MessageCase{"Null", accepted({{"message", nullptr}}), "true", "", "", ""},
        MessageCase{
            "RefusedWithMessage",
            Reply::json({{"ok", "false"}, {"result", {"Bad approval", "61"}}, {"message", "m"}}),
            "false", "Bad approval\n", "61", "m"},
        MessageCase{"StatusNot200", Reply::json({{"ok", "true"}, {"message", "m"}}, 500), "false",
                    "Can't connect to server! please check your internet connection.", "0", ""}),
    ByName());

// Empty values must be sent as "" and not left out.
TEST_F(ReplyParsingTest, TheRegistrationSendsExactlyItsNineKeys) {
    service().on("register_step_3", accepted());
    ask<RegisterStep3Api>(RegisterStep3Send("", "", "1", "", "", "", "c"), &Recorder::step3);
    // Comparing a vector with one element also proves that a single request was sent. JSON objects
    // compare equal whatever their key order, but one key more or less makes them differ.
    EXPECT_EQ(bodies("register_step_3"), (std::vector<json>{{{"req_type", "register_step_3"},
                                                             {"token", ""},
                                                             {"mail", ""},
                                                             {"introducer", ""},
                                                             {"hand", "1"},
                                                             {"name", ""},
                                                             {"transaction", ""},
                                                             {"approval", ""},
                                                             {"cost", "c"}}}));
}

// ---------------------------------------------------------------------------
// The payment-information mail: only `ok` and `result`.

struct StatusCase {
    // One reply to the mail request and the three status values expected from it.
    std::string name;
    Reply reply;
    std::string ok;
    // Each text of the reply's `result` list ends in a newline here, so one text "Sent" is
    // expected as "Sent\n". The built-in error messages have no newline.
    std::string result;
    std::string code;
};

class MailReplyTest : public ReplyParsingTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(MailReplyTest, ReadsOnlyTheStatus) {
    // Keys beyond `ok` and `result` may stand in the reply, as in OtherKeysUnread, and must leave
    // no trace in the three values checked.
    service().on("send_approval", GetParam().reply);
    const auto& reply =
        ask<SendApprovalApi>(SendApprovalSend("new@example.com", "0"), &Recorder::approval);
    EXPECT_EQ(reply.ok, GetParam().ok);
    EXPECT_EQ(reply.result, GetParam().result);
    EXPECT_EQ(reply.result_code, GetParam().code);
}

// The longest run of digits still taken as a code. With one digit more, k65Digits is taken as
// text.
const std::string k64Digits(64, '7');
const std::string k65Digits(65, '7');

// An entry of `result` made of digits is the code and other entries are text. For "5", "Try
// again", "0104" the code is first "5", then replaced by "0104", and the text is "Try again\n". A
// single number among the entries discards the whole list: "Text", 12, "0003" gives neither text
// nor code. BooleanOk shows that `ok` counts as "true" only when it is a string, though its
// `result` is still read. An empty body ends like one that is not JSON, with code "1".
INSTANTIATE_TEST_SUITE_P(
    Replies, MailReplyTest,
    ::testing::Values(
        StatusCase{"OkWithoutResult", Reply::json({{"ok", "true"}}), "true", "", ""},
        StatusCase{"BooleanOk", Reply::json({{"ok", true}, {"result", {"Sent"}}}), "false",
                   "Sent\n", ""},
        StatusCase{"TextThenCode", refused({"Mail failed", "12"}), "false", "Mail failed\n", "12"},
        StatusCase{"CodeAlone", refused({"0003"}), "false", "", "0003"},
        StatusCase{"LastCodeWins", refused({"5", "Try again", "0104"}), "false", "Try again\n",
                   "0104"},
        StatusCase{"SixtyFourDigitsAreACode", refused({"Odd", k64Digits}), "false", "Odd\n",
                   k64Digits},
        StatusCase{"SixtyFiveDigitsAreText", refused({k65Digits, "Odd"}), "false",
                   k65Digits + "\nOdd\n", ""},
        StatusCase{"ANumberIgnoresTheWholeResult",
                   Reply::json({{"ok", "false"}, {"result", {"Text", 12, "0003"}}}), "false", "",
                   ""},
        StatusCase{"OtherKeysUnread",
                   Reply::json({{"ok", "true"}, {"result_code", "0003"}, {"message", "m"}}), "true",
                   "", ""},
        StatusCase{"Status500", Reply::json({{"ok", "true"}}, 500), "false",
                   "Can't connect to server! please check your internet connection.", "0"},
        StatusCase{"NotJson", Reply::raw("sent"), "false", "unknown error! code: 1", "1"},
        StatusCase{"EmptyBody", Reply::raw(""), "false", "unknown error! code: 1", "1"},
        StatusCase{"TopLevelArray", Reply::raw(R"(["ok"])"), "false", "", ""}),
    ByName());

// Even a failure found before anything is sent must arrive later through the queue, so a caller is
// not re-entered from inside its own request() call.
TEST_F(ReplyParsingTest, AMailThatCannotBeEncodedIsHandledOnlyAfterTheRequestReturns) {
    // Calls request() directly because ask() would run the loop before the next line could look.
    // The byte 0xFF cannot occur in UTF-8. The hex escape ends at "@", which is not a hex digit; a
    // letter from a to f there would be read as part of it.
    SendApprovalApi().request(SendApprovalSend("new\xff@example.com", "0"), recorder);
    EXPECT_FALSE(recorder->approval.has_value());
    // ASSERT_TRUE stops the test if nothing arrives, since the lines below read the optional's
    // value.
    ASSERT_TRUE(runUntil([&] { return recorder->approval.has_value(); }));
    EXPECT_EQ(recorder->approval->ok, "false");
    // Code 2 marks a record that could not be encoded, as against code 1 for a reply that could
    // not be parsed.
    EXPECT_EQ(recorder->approval->result, "unknown error! code: 2");
    EXPECT_EQ(recorder->approval->result_code, "2");
    // Lets pending work finish first, so that a request sent late would still be counted below.
    settle();
    EXPECT_EQ(service().count("send_approval"), 0u);
}

// ---------------------------------------------------------------------------
// Sign-in and the introducer: text keys only.

TEST_F(ReplyParsingTest, SignInReadsIdAndTypeAsText) {
    // `type` is a number and `result_code` is a key of its own here, so both must read as "" while
    // `id` is taken.
    service().on("signin",
                 Reply::json({{"ok", "true"}, {"id", "77"}, {"type", 2}, {"result_code", "9"}}));
    const auto& reply = ask<SignInApi>(SignInSend("u", "p"), &Recorder::signIn);
    EXPECT_EQ(reply.ok, "true");
    EXPECT_EQ(reply.id, "77");
    EXPECT_EQ(reply.type, "");
    // The code comes from the digits within `result`, not from a key named result_code, so the "9"
    // stays unread.
    EXPECT_EQ(reply.result_code, "");
}

TEST_F(ReplyParsingTest, TheIntroducerReplyReadsItsThreeTexts) {
    // `allow_hand` is sent as the number 1 to show that it is not converted to "1", while the two
    // strings beside it are read.
    service().on("register_step_1", Reply::json({{"ok", "true"},
                                                 {"introducer_name", "Bea"},
                                                 {"introducer_mail", "bea@example.com"},
                                                 {"allow_hand", 1}}));
    const auto& reply = ask<RegisterStep1Api>(RegisterStep1Send("2002"), &Recorder::step1);
    EXPECT_EQ(reply.introducer_name, "Bea");
    EXPECT_EQ(reply.introducer_mail, "bea@example.com");
    EXPECT_EQ(reply.allow_hand, "");
}

TEST_F(ReplyParsingTest, ARecordThatCannotBeEncodedReachesTheHandlerWithCodeTwo) {
    // A lambda builds the record in place because the token is set after construction. The record
    // lives until this statement ends, and `reply` refers to the recorder, not to the record.
    const auto& reply = ask<RegisterCostApi>(
        [] {
            RegisterCostSend record;
            // 0xC3 opens a two-byte sequence whose second byte must lie between 0x80 and 0xBF, and
            // 0x28 does not.
            record.token = "\xc3\x28";  // not UTF-8
            return record;
        }(),
        &Recorder::cost);
    EXPECT_EQ(reply.result_code, "2");
    EXPECT_EQ(reply.result, "unknown error! code: 2");
    // Without this the zero below might just mean that the request had not reached the service
    // yet.
    settle();
    EXPECT_EQ(service().count("register_cost"), 0u);
}

}  // namespace
}  // namespace accounttest
