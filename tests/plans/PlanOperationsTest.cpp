// The seven plan operations: their request bodies and the reading of their replies, through
// real HTTP to the double.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/PlanBinarySetApi.h"
#include "app/api/PlanBinaryUpgradeApi.h"
#include "app/api/PlanLeftSetApi.h"
#include "app/api/PlanLeftUpgradeApi.h"
#include "app/api/PlanNormalApi.h"
#include "app/api/PlanRightSetApi.h"
#include "app/api/PlanRightUpgradeApi.h"
#include "app/shell/StoredSettings.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceTest.h"

using nlohmann::json;
using support::accepted;
using support::bodies;
using support::refused;
using support::Reply;
using support::service;

namespace {

// Stands in for the seven calling screens: takes each reply on the main queue, the session's
// queue waiting, as they do, and keeps which entry received it.
class PlanRecorder : public std::enable_shared_from_this<PlanRecorder> {
  public:
// PLAN_RECORDER_ENTRIES(PlanNormal) defines deliverPlanNormalReply, which passes the reply on, and
// handlePlanNormalReply, which stores it and sets entry to "PlanNormal". Every Op##Received must
// be assignable to PlanReplyRecord, as all of them land in the same field.
#define PLAN_RECORDER_ENTRIES(Op)                                               \
    void deliver##Op##Reply(Op##Received reply) {                               \
        envelope::handOver(envelope::HandOver::sync, shared_from_this(),        \
                           &PlanRecorder::handle##Op##Reply, std::move(reply)); \
    }                                                                           \
    void handle##Op##Reply(const Op##Received& reply) {                         \
        received = reply;                                                       \
        entry = #Op;                                                            \
    }
    // The argument becomes part of the function names and also the text in entry, so it has to
    // match the name given in planOperations() letter for letter.
    PLAN_RECORDER_ENTRIES(PlanLeftSet)
    PLAN_RECORDER_ENTRIES(PlanRightSet)
    PLAN_RECORDER_ENTRIES(PlanBinarySet)
    PLAN_RECORDER_ENTRIES(PlanLeftUpgrade)
    PLAN_RECORDER_ENTRIES(PlanRightUpgrade)
    PLAN_RECORDER_ENTRIES(PlanBinaryUpgrade)
    PLAN_RECORDER_ENTRIES(PlanNormal)
#undef PLAN_RECORDER_ENTRIES

    std::optional<PlanReplyRecord> received;
    // Lets a test notice a reply that arrived through another operation's entry; the record alone
    // would not tell, as its type is shared.
    std::string entry;
};

using PlanSender = std::function<void(PlanPayment, RowList, std::shared_ptr<PlanRecorder>)>;

// Describes one operation as plain values, so that a single test body can run against seven
// different API classes.
struct PlanOperation {
    std::string name;  // the operation's entry points are named after it
    std::string reqType;
    // When false, the rows handed to send are dropped and the body must have no "user" key at all.
    bool sendsUsers;
    PlanSender send;
};

// Hides the API and request types behind the common PlanSender signature. The API object is a
// temporary that is gone once request() has returned, while the reply comes later, so the reply
// has to reach the recorder without it.
template <class Api, class Send>
PlanSender setSender() {
    return [](PlanPayment payment, RowList users, std::shared_ptr<PlanRecorder> recorder) {
        Api().request(Send(std::move(payment), std::move(users)), std::move(recorder));
    };
}

// For the operations without a user list: the rows parameter is left unnamed and ignored, which
// keeps the signature the same as setSender's.
template <class Api, class Send>
PlanSender paymentSender() {
    return [](PlanPayment payment, RowList, std::shared_ptr<PlanRecorder> recorder) {
        Api().request(Send(std::move(payment)), std::move(recorder));
    };
}

// Each row ties a name, a request type and a sender together. The flag has to agree with the
// sender: true with setSender, false with paymentSender, or the expected bodies no longer fit.
std::vector<PlanOperation> planOperations() {
    return {
        {"PlanLeftSet", "profile_plan_left_set", true,
         setSender<PlanLeftSetApi, PlanLeftSetSend>()},
        {"PlanRightSet", "profile_plan_right_set", true,
         setSender<PlanRightSetApi, PlanRightSetSend>()},
        {"PlanBinarySet", "profile_plan_binary_set", true,
         setSender<PlanBinarySetApi, PlanBinarySetSend>()},
        {"PlanLeftUpgrade", "profile_plan_left_upgrade", false,
         paymentSender<PlanLeftUpgradeApi, PlanLeftUpgradeSend>()},
        {"PlanRightUpgrade", "profile_plan_right_upgrade", false,
         paymentSender<PlanRightUpgradeApi, PlanRightUpgradeSend>()},
        {"PlanBinaryUpgrade", "profile_plan_binary_upgrade", false,
         paymentSender<PlanBinaryUpgradeApi, PlanBinaryUpgradeSend>()},
        {"PlanNormal", "profile_plan_normal", false,
         paymentSender<PlanNormalApi, PlanNormalSend>()},
    };
}

// In order: id, plan, way, transaction and approval. The blanks around "tx 1" would reveal any
// trimming on the way to the service.
const PlanPayment kPayment{"77", "p2", "0", " tx 1 ", "ap-1"};

class PlanOperationTest : public support::ServiceTest,
                          public ::testing::WithParamInterface<PlanOperation> {
  protected:
    // Sends and waits for the one reply.
    const PlanReplyRecord& ask(PlanPayment payment = kPayment, RowList users = {}) {
        // The arguments are taken by value, so the shared kPayment is copied and stays intact for
        // the next test.
        GetParam().send(std::move(payment), std::move(users), recorder);
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(runUntil([&] { return recorder->received.has_value(); }));
        EXPECT_EQ(recorder->entry, GetParam().name);
        // The reference points into the recorder: it lives as long as the fixture, and a later
        // reply would overwrite what it refers to.
        return *recorder->received;
    }

    // The recorder has to be owned by a shared_ptr, as delivering a reply calls
    // shared_from_this().
    std::shared_ptr<PlanRecorder> recorder = std::make_shared<PlanRecorder>();
};

std::string operationName(const ::testing::TestParamInfo<PlanOperation>& info) {
    return info.param.name;
}

TEST_P(PlanOperationTest, SendsEveryFieldAsGivenWithTheStoredToken) {
    // The token is not part of the payment: it is read from the stored settings, so it must be
    // written before the request is sent.
    StoredSettings::write("t1", StoredSettings::token);
    service().on(GetParam().reqType, accepted());
    // The rows differ on purpose: one has an additional key and one is empty. Both must arrive
    // unchanged, so rows are neither filtered by known keys nor skipped.
    const RowList users = {{{"id", "u1"}, {"name", "Ann"}, {"hand", "4"}},
                           {{"id", "u2"}, {"name", "Bo"}, {"hand", "3"}, {"note", "kept"}},
                           {}};
    ask(kPayment, users);

    json expected = {{"req_type", GetParam().reqType},
                     {"token", "t1"},
                     {"id", "77"},
                     {"plan", "p2"},
                     {"way", "0"},
                     {"transaction", " tx 1 "},
                     {"approval", "ap-1"}};
    if (GetParam().sendsUsers)
        expected["user"] =
            json::array({{{"id", "u1"}, {"name", "Ann"}, {"hand", "4"}},
                         {{"id", "u2"}, {"name", "Bo"}, {"hand", "3"}, {"note", "kept"}},
                         json::object()});
    // The comparison covers the entire body, so a stray "user" key in an upgrade request fails as
    // surely as a missing field.
    EXPECT_EQ(bodies(GetParam().reqType), std::vector<json>{expected});
}

// Empty values are sent as "" and an empty row list as [], never left out. No token is stored in
// this test, which is why that is "" too.
TEST_P(PlanOperationTest, SendsEmptyValuesUnderTheirKeys) {
    service().on(GetParam().reqType, accepted());
    ask(PlanPayment{}, RowList{});

    json expected = {{"req_type", GetParam().reqType},
                     {"token", ""},
                     {"id", ""},
                     {"plan", ""},
                     {"way", ""},
                     {"transaction", ""},
                     {"approval", ""}};
    if (GetParam().sendsUsers) expected["user"] = json::array();
    EXPECT_EQ(bodies(GetParam().reqType), std::vector<json>{expected});
}

TEST_P(PlanOperationTest, AnAcceptedReplyCarriesTheMessage) {
    service().on(GetParam().reqType, accepted({{"message", "Plan is active"}}));
    const auto& reply = ask();
    EXPECT_EQ(reply.ok, "true");
    EXPECT_EQ(reply.message, "Plan is active");
    EXPECT_EQ(reply.result, "");
    EXPECT_EQ(reply.result_code, "");
}

TEST_P(PlanOperationTest, ARecordThatCannotBeEncodedIsHandledAfterTheRequestReturns) {
    // The byte \xff cannot occur in UTF-8, so the record cannot be written as JSON. send is called
    // directly instead of through ask(), which would wait for the reply and miss the moment
    // checked next.
    GetParam().send(PlanPayment{"77", "p2", "0", "\xff", ""}, RowList{}, recorder);
    // Even a failure known at once is not reported from inside the call: the caller gets control
    // back first and the reply comes afterwards.
    EXPECT_FALSE(recorder->received.has_value());
    ASSERT_TRUE(runUntil([&] { return recorder->received.has_value(); }));
    EXPECT_EQ(recorder->entry, GetParam().name);
    EXPECT_EQ(recorder->received->ok, "false");
    EXPECT_EQ(recorder->received->result, "unknown error! code: 2");
    EXPECT_EQ(recorder->received->result_code, "2");
    // Settling first gives a request sent by mistake the time to arrive and be counted.
    settle();
    EXPECT_EQ(service().count(GetParam().reqType), 0u);
}

TEST_P(PlanOperationTest, AUserRowThatCannotBeEncodedStopsTheSetRequests) {
    service().on(GetParam().reqType, accepted());
    // In the name, \xc3 opens a two-byte UTF-8 character but \x28 cannot continue it. The three
    // set operations therefore fail with code "2" and send nothing, while the other four send
    // their request and get the accepted reply.
    const auto& reply = ask(kPayment, {{{"id", "u1"}, {"name", "\xc3\x28"}, {"hand", "3"}}});
    // The other operations send no user list, so nothing of it can stop them.
    EXPECT_EQ(reply.result_code, GetParam().sendsUsers ? "2" : "");
    EXPECT_EQ(service().count(GetParam().reqType), GetParam().sendsUsers ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Operations, PlanOperationTest, ::testing::ValuesIn(planOperations()),
                         operationName);

// ---------------------------------------------------------------------------
// Every plan reply is read the same way: "ok", "message" and "result", nothing else.

struct PlanReplyCase {
    // Becomes the second half of the test's name, so it may hold only letters, digits and
    // underscores and must not repeat.
    std::string name;
    Reply reply;
    std::string ok;
    std::string result;
    std::string code;
    std::string message;
};

// The two sides of a limit: 64 digits are still a code, while 65 are taken as text and get a line
// feed.
const std::string k64Digits(64, '4');
const std::string k65Digits(65, '4');
const std::string kNoConnection = "Can't connect to server! please check your internet connection.";

// Elements of "result" are read in order. One made of digits becomes the code, replacing an
// earlier one: {"12", "0104"} leaves "0104" and no text. Any other element is added to the text
// with a line feed, the empty one too: {"", "Odd"} gives "\nOdd\n".
std::vector<PlanReplyCase> planReplyCases() {
    // Only the text "true" makes a reply ok; the boolean true does not. A single number in
    // "result" voids the whole array, code included. A top-level array leaves the fields empty
    // without an error code, while a body that is not JSON gives code 1. Status 500 and a dropped
    // connection both give code 0, and the body sent with the 500 is not read.
    return {
        {"OkMessageEmptyResult",
         Reply::json({{"ok", "true"}, {"message", "Done"}, {"result", json::array()}}), "true", "",
         "", "Done"},
        {"TextThenCode", refused({"Session ended", "0003"}), "false", "Session ended\n", "0003",
         ""},
        {"TwoCodesTheLastWins", refused({"12", "0104"}), "false", "", "0104", ""},
        {"EmptyElementIsABareLineFeed", refused({"", "Odd"}), "false", "\nOdd\n", "", ""},
        {"SixtyFourDigitsAreACode", refused({k64Digits}), "false", "", k64Digits, ""},
        {"SixtyFiveDigitsAreText", refused({k65Digits}), "false", k65Digits + "\n", "", ""},
        {"ANumberInResultIgnoresItWhole",
         Reply::json({{"ok", "false"}, {"result", {"Text", 3, "0003"}}}), "false", "", "", ""},
        {"AResultThatIsNoArrayIsIgnored",
         Reply::json({{"ok", "false"}, {"result", "0003"}, {"message", "m"}}), "false", "", "",
         "m"},
        {"ResultCodeKeyUnread", Reply::json({{"ok", "false"}, {"result_code", "0003"}}), "false",
         "", "", ""},
        {"BooleanOkAndNumberMessageUnread", Reply::json({{"ok", true}, {"message", 5}}), "false",
         "", "", ""},
        {"TopLevelArray", Reply::raw(R"([{"ok":"true"}])"), "false", "", "", ""},
        {"NotJson", Reply::raw("<html>busy</html>"), "false", "unknown error! code: 1", "1", ""},
        {"Status500", Reply::json({{"ok", "true"}, {"message", "m"}}, 500), "false", kNoConnection,
         "0", ""},
        {"Dropped", Reply::dropped(), "false", kNoConnection, "0", ""},
    };
}

struct PlanReplyParam {
    PlanOperation operation;
    PlanReplyCase reply;
};

class PlanReplyTest : public support::ServiceTest,
                      public ::testing::WithParamInterface<PlanReplyParam> {};

TEST_P(PlanReplyTest, ReadsTheStatusAndTheMessage) {
    const auto& [operation, expected] = GetParam();
    // The reply is registered before sending, so the request finds it in place.
    service().on(operation.reqType, expected.reply);
    auto recorder = std::make_shared<PlanRecorder>();
    operation.send(kPayment, RowList{}, recorder);
    // ASSERT matters here: the checks below dereference the optional, which is undefined while it
    // is empty.
    ASSERT_TRUE(runUntil([&] { return recorder->received.has_value(); }));
    EXPECT_EQ(recorder->entry, operation.name);
    EXPECT_EQ(recorder->received->ok, expected.ok);
    EXPECT_EQ(recorder->received->result, expected.result);
    EXPECT_EQ(recorder->received->result_code, expected.code);
    EXPECT_EQ(recorder->received->message, expected.message);
}

// Pairs every operation with every reply case: 7 operations and 14 cases make 98 tests. A case
// added to the list is thus run against all seven.
std::vector<PlanReplyParam> planReplyParams() {
    std::vector<PlanReplyParam> all;
    for (const auto& operation : planOperations())
        for (const auto& reply : planReplyCases()) all.push_back({operation, reply});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Replies, PlanReplyTest, ::testing::ValuesIn(planReplyParams()),
                         [](const ::testing::TestParamInfo<PlanReplyParam>& info) {
                             // Gives names such as PlanLeftSet_NotJson. They have to be unique
                             // within the suite, which holds as long as neither list repeats a
                             // name.
                             return info.param.operation.name + "_" + info.param.reply.name;
                         });

}  // namespace
