// The profile operations' requests and replies, through real HTTP to the double.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ProfileTest.h"
#include "app/api/ProfileApi.h"
#include "app/api/ProfileErc20Api.h"
#include "app/api/ProfileInformationApi.h"
#include "app/api/ProfileMailActivationApi.h"
#include "app/api/ProfileMailApi.h"
#include "app/api/ProfilePinApi.h"
#include "app/api/ProfileTrc20Api.h"
#include "app/shell/StoredSettings.h"

using support::Reply;
using support::service;

namespace profiletest {
namespace {

// Stands in for the profile screen: takes each reply on the main queue as it does.
class ProfileRecorder : public std::enable_shared_from_this<ProfileRecorder> {
  public:
    // The reply is taken by value and moved on, so the recorder holds its own copy whatever the
    // caller does with its object afterwards. Nothing is stored here: profile stays empty until
    // handleProfileReply runs.
    void deliverProfileReply(ProfileReceived reply) {
        handOver(&ProfileRecorder::handleProfileReply, std::move(reply));
    }
    // Assigning to the optional is what ends the wait in profileFor, so it must happen here, in
    // the queued step, and not in deliverProfileReply.
    void handleProfileReply(const ProfileReceived& reply) { profile = reply; }

// Writes a deliver and handle pair for one edit by pasting Name into the method and type names:
// ProfilePin gives deliverProfilePinReply, handleProfilePinReply and ProfilePinReceived. Each
// received type must be assignable to ProfileEditReceived, because all the pairs store into the
// same edit field. A second edit sent with the same recorder would overwrite the first, so the
// tests use one recorder per edit.
#define PROFILE_EDIT_RECORDER(Name)                                        \
    void deliver##Name##Reply(Name##Received reply) {                      \
        handOver(&ProfileRecorder::handle##Name##Reply, std::move(reply)); \
    }                                                                      \
    void handle##Name##Reply(const Name##Received& reply) {                \
        edit = reply;                                                      \
    }
    // An edit operation needs its line here before a ProfileRecorder can be its receiver; the
    // macro is undefined again below, so that it cannot leak into later code.
    PROFILE_EDIT_RECORDER(ProfileInformation)
    PROFILE_EDIT_RECORDER(ProfileMail)
    PROFILE_EDIT_RECORDER(ProfileMailActivation)
    PROFILE_EDIT_RECORDER(ProfilePin)
    PROFILE_EDIT_RECORDER(ProfileErc20)
    PROFILE_EDIT_RECORDER(ProfileTrc20)
#undef PROFILE_EDIT_RECORDER

    std::optional<ProfileReceived> profile;
    // Shared by all the edits and empty until a handler has run, which lets the tests wait on
    // has_value() instead of on a counter.
    std::optional<ProfileEditReceived> edit;

  private:
    // Received is deduced from both arguments and the two must agree, so a handler for one reply
    // type cannot be paired with a reply of another: the mismatch fails to compile.
    template <class Received>
    void handOver(void (ProfileRecorder::*handle)(const Received&), Received reply) {
        // shared_from_this() needs a recorder that is already owned by a shared_ptr and throws
        // std::bad_weak_ptr otherwise. That is why every recorder here comes from make_shared and
        // none lives on the stack.
        envelope::handOver(envelope::HandOver::sync, shared_from_this(), handle, std::move(reply));
    }
};

// Adds one full round trip to the common fixture: set the service's answer, send the request, wait
// for the handler and return what it was given. The parameterised suites below derive from it.
class ProfileRepliesTest : public ProfileTest {
  protected:
    // The reply must be registered before the request goes out. The function returns a value, so
    // it cannot use ASSERT_TRUE, which needs a void function. A wait that runs out is recorded as
    // a failure and a default ProfileReceived is returned, so the caller's checks still have an
    // object to read.
    ProfileReceived profileFor(Reply reply) {
        service().on("profile", std::move(reply));
        // A fresh recorder per call keeps an earlier reply from satisfying the wait when a test
        // calls profileFor twice.
        auto recorder = std::make_shared<ProfileRecorder>();
        ProfileApi().request(ProfileSend("1001"), recorder);
        EXPECT_TRUE(runUntil([&] { return recorder->profile.has_value(); }));
        return recorder->profile.value_or(ProfileReceived());
    }
    // Shorthand for a plain JSON body. Tests that need another status or a body that is not JSON
    // build the Reply themselves and use the overload above.
    ProfileReceived profileFor(json body) { return profileFor(Reply::json(body)); }
};

// Two requests are sent with a change of the stored token between them, which shows that the token
// is read at each request and not kept from the first. Whole bodies are compared, so an added or
// missing field fails too. An empty token is still sent as "" and is not left out.
TEST_F(ProfileRepliesTest, TheRequestCarriesTheOperationTheStoredTokenAndTheId) {
    profileFor(support::accepted());
    StoredSettings::write("", StoredSettings::token);
    profileFor(support::accepted());
    const auto sent = support::bodies("profile");
    // Stops the test on a wrong count, since indexing past the end below would be undefined.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], json({{"req_type", "profile"}, {"token", "tok"}, {"id", "1001"}}));
    EXPECT_EQ(sent[1], json({{"req_type", "profile"}, {"token", ""}, {"id", "1001"}}));
}

// Absent keys must not make the reply fail: a text becomes "" and a list becomes empty, so readers
// need no test for presence.
TEST_F(ProfileRepliesTest, AReplyOfOkAloneGivesEmptyTextsAndListsWithoutRows) {
    const auto reply = profileFor(json{{"ok", "true"}});
    EXPECT_EQ(reply.ok, "true");
    EXPECT_EQ(reply.phone, "");
    EXPECT_EQ(reply.allow_set_binary, "");
    EXPECT_TRUE(reply.normal_plan_spin.empty());
    EXPECT_TRUE(reply.binary_user_list.empty());
    EXPECT_TRUE(reply.update_history_table.empty());
}

// Values of other JSON types are not converted. The boolean true for ok therefore reads as
// "false", the number 100 and null read as "", and an array holding "1" is not unwrapped. Strings
// pass through exactly: " 1" keeps its blank and "00" both zeros.
TEST_F(ProfileRepliesTest, TextsAreTakenOnlyAsStrings) {
    const auto reply = profileFor(json{{"ok", true},
                                       {"phone", "+1 555"},
                                       {"mail", nullptr},
                                       {"cost", 100},
                                       {"plan", " 1"},
                                       {"left_plan", "00"},
                                       {"allow_set_left", json::array({"1"})}});
    EXPECT_EQ(reply.ok, "false");
    EXPECT_EQ(reply.phone, "+1 555");
    EXPECT_EQ(reply.mail, "");
    EXPECT_EQ(reply.cost, "");
    EXPECT_EQ(reply.plan, " 1");
    EXPECT_EQ(reply.left_plan, "00");
    EXPECT_EQ(reply.allow_set_left, "");
}

// In a plan option the cost must be a number, while id and title must be strings. Whole costs gain
// a decimal, 100 giving "100.0", and fractions keep theirs, 12.5 giving "12.5".
TEST_F(ProfileRepliesTest, PlanOptionsKeepTheirCostAsDecimalText) {
    const auto reply = profileFor(json{
        {"ok", "true"},
        {"binary_plan_spin", json::array({{{"id", "b1"}, {"title", "Gold"}, {"cost", 100}},
                                          {{"id", "b2"}, {"title", "Half"}, {"cost", 12.5}},
                                          {{"id", "b3"}, {"title", "Tiny"}, {"cost", 0.25}},
                                          {{"id", 4}, {"title", "Numbered"}, {"cost", 25}},
                                          {{"id", "b5"}, {"title", "Texted"}, {"cost", "30"}},
                                          {{"id", "b6"}, {"title", "None"}, {"extra", "x"}}})}});
    // A value of the wrong type leaves its key out of the row instead of storing "": the fourth
    // row has no id because 4 is a number, and the fifth has no cost because "30" is text. The row
    // itself stays, and the unknown key extra is dropped.
    const RowList expected = {{{"id", "b1"}, {"title", "Gold"}, {"cost", "100.0"}},
                              {{"id", "b2"}, {"title", "Half"}, {"cost", "12.5"}},
                              {{"id", "b3"}, {"title", "Tiny"}, {"cost", "0.25"}},
                              {{"title", "Numbered"}, {"cost", "25.0"}},
                              {{"id", "b5"}, {"title", "Texted"}},
                              {{"id", "b6"}, {"title", "None"}}};
    EXPECT_EQ(reply.binary_plan_spin, expected);
}

// The hand comes from the list a user stands in: 1 for binary, 3 for left and 5 for right. The
// same user is put in all three lists with hand "9", and that value never survives. A user whose
// id is a number still gives a row, holding nothing but the hand.
TEST_F(ProfileRepliesTest, UserRowsCarryTheHandOfTheirList) {
    const json user = {{"id", "u1"}, {"name", "Cid"}, {"hand", "9"}, {"extra", "x"}};
    const auto reply = profileFor(json{{"ok", "true"},
                                       {"binary_user_list", json::array({user})},
                                       {"left_user_list", json::array({user})},
                                       {"right_user_list", json::array({user, {{"id", 7}}})}});
    EXPECT_EQ(reply.binary_user_list, (RowList{{{"id", "u1"}, {"name", "Cid"}, {"hand", "1"}}}));
    EXPECT_EQ(reply.left_user_list, (RowList{{{"id", "u1"}, {"name", "Cid"}, {"hand", "3"}}}));
    EXPECT_EQ(reply.right_user_list,
              (RowList{{{"id", "u1"}, {"name", "Cid"}, {"hand", "5"}}, {{"hand", "5"}}}));
}

// One element that is not an object empties its whole list, including the good rows before it:
// "n2" costs n1 its place, and 3 does the same to u1. An object where an array is expected also
// gives an empty list.
TEST_F(ProfileRepliesTest, AListWithAnElementThatIsNoObjectStaysEmpty) {
    const auto reply =
        profileFor(json{{"ok", "true"},
                        {"normal_plan_spin", json::array({{{"id", "n1"}, {"cost", 1}}, "n2"})},
                        {"left_user_list", json::array({{{"id", "u1"}}, 3})},
                        {"right_plan_spin", json::object()},
                        {"update_history_table", json::array()}});
    EXPECT_TRUE(reply.normal_plan_spin.empty());
    EXPECT_TRUE(reply.left_user_list.empty());
    EXPECT_TRUE(reply.right_plan_spin.empty());
    EXPECT_TRUE(reply.update_history_table.empty());
}

// Fourteen digits are cut into date and time: 20200314153045 becomes 2020-03-14 15:30:45. Here
// amount must be text, unlike a plan's cost, so the number 250 is left out while "100" is kept. An
// empty reason keeps its key, a numeric date loses it, and the backslash and n in detail stay two
// characters.
TEST_F(ProfileRepliesTest, HistoryDatesAreShownAsDateAndTime) {
    const auto reply =
        profileFor(json{{"ok", "true"},
                        {"update_history_table",
                         json::array({{{"date", "20200314153045"},
                                       {"reason", "upgrade"},
                                       {"amount", "100"},
                                       {"detail", "a\\nb"}},
                                      {{"date", "20200314"}, {"amount", 250}, {"reason", ""}},
                                      {{"date", 20200314153045}, {"amount", "7"}}})}});
    // In the second row the eight digits run out after the day, and hour, minute and second each
    // come out as 14, the same as the last two characters.
    const RowList expected = {{{"date", "2020-03-14 15:30:45"},
                               {"reason", "upgrade"},
                               {"amount", "100"},
                               {"detail", "a\\nb"}},
                              // Not padded: the short date yields what its characters give.
                              {{"date", "2020-03-14 14:14:14"}, {"reason", ""}},
                              {{"amount", "7"}}};
    EXPECT_EQ(reply.update_history_table, expected);
}

// One result array and what it must split into. The name goes into the test's name, where
// GoogleTest accepts letters, digits and underscores and demands that no two be alike.
struct ResultCase {
    std::string name;
    json result;
    std::string message;
    std::string code;
};

class ProfileResultTest : public ProfileRepliesTest,
                          public ::testing::WithParamInterface<ResultCase> {};

// The result array mixes texts and codes. Texts end up in result, each followed by a line break,
// and a code goes to result_code without appearing in the message.
TEST_P(ProfileResultTest, SplitsMessageAndCode) {
    const auto reply = profileFor(json{{"ok", "false"}, {"result", GetParam().result}});
    EXPECT_EQ(reply.result, GetParam().message);
    EXPECT_EQ(reply.result_code, GetParam().code);
}

// Expired and 0003 split into "Expired\n" and "0003". Of two codes the later one, 0104, is kept. A
// run of 65 digits counts as text and not as a code. A single number among the strings discards
// the whole array, so even Expired is lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileResultTest,
    ::testing::Values(ResultCase{"TextAndCode", json::array({"Expired", "0003"}), "Expired\n",
                                 "0003"},
                      ResultCase{"LastCodeWins", json::array({"0003", "0104"}), "", "0104"},
                      ResultCase{"LongDigitsAreText", json::array({std::string(65, '1')}),
                                 std::string(65, '1') + "\n", ""},
                      ResultCase{"ANumberSpoilsAll", json::array({"Expired", 3}), "", ""},
                      ResultCase{"OwnCodeKeyIgnored", json::array(), "", ""}),
    CaseName());

// A failed or unusable answer, with the message and code the handler must receive for it.
struct FailureCase {
    std::string name;
    Reply reply;
    std::string result;
    std::string code;
};

class ProfileFailureTest : public ProfileRepliesTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// Failures take the same route as good replies, so a receiver needs no second callback: it sees ok
// "false" and the data fields empty.
TEST_P(ProfileFailureTest, ReachesTheScreenAsAReplyWithTheClientCode) {
    const auto reply = profileFor(GetParam().reply);
    EXPECT_EQ(reply.ok, "false");
    EXPECT_EQ(reply.result, GetParam().result);
    EXPECT_EQ(reply.result_code, GetParam().code);
    EXPECT_EQ(reply.phone, "");
    EXPECT_TRUE(reply.update_history_table.empty());
}

// With status 500 the body is not used, although it says ok, has a phone and carries code 0003;
// the result is the connection message with code 0. A body that does not parse, the empty one
// included, gives code 1. An array or an empty object does parse, so it yields neither message nor
// code, and ok is still "false".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFailureTest,
    ::testing::Values(
        FailureCase{"Status500",
                    Reply::json({{"ok", "true"}, {"phone", "1"}, {"result", {"0003"}}}, 500),
                    "Can't connect to server! please check your internet connection.", "0"},
        FailureCase{"EmptyBody", Reply::raw(""), "unknown error! code: 1", "1"},
        FailureCase{"NotJson", Reply::raw("<html>"), "unknown error! code: 1", "1"},
        FailureCase{"AnArray", Reply::json(json::array({{{"ok", "true"}}})), "", ""},
        FailureCase{"AnEmptyObject", Reply::json(json::object()), "", ""}),
    CaseName());

// The six edits: their bodies, and the cell of the request back with the reply.
struct EditCase {
    // Names the case in the test's name and has no part in the request.
    std::string name;
    // Used twice: as the key under which the service's answer is registered, and to fetch the
    // bodies sent. A wrong value would leave the request without its answer.
    std::string reqType;
    // The edits have unrelated Api and Send types. Wrapping each call in a std::function with one
    // signature lets a single test body drive them all; the generic lambdas below fit because
    // their auto parameters are deduced at the call.
    std::function<void(const std::shared_ptr<ProfileCollectionViewCell>&,
                       const std::shared_ptr<ProfileRecorder>&)>
        send;
    // The complete body expected, token included, compared as a whole.
    json body;
};

class ProfileEditRequestTest : public ProfileRepliesTest,
                               public ::testing::WithParamInterface<EditCase> {};

// The cell must come back as the very same object, which comparing the shared pointers checks. The
// result is split as it is for the profile, Saved and 12 giving "Saved\n" and "12".
TEST_P(ProfileEditRequestTest, SendsItsFieldsAndBringsTheCellBack) {
    service().on(GetParam().reqType, Reply::json({{"ok", "true"}, {"result", {"Saved", "12"}}}));
    auto recorder = std::make_shared<ProfileRecorder>();
    auto cell = std::make_shared<ProfileCollectionViewCell>();
    GetParam().send(cell, recorder);
    // An ASSERT, because the lines below dereference the optional and that is undefined while it
    // is empty.
    ASSERT_TRUE(runUntil([&] { return recorder->edit.has_value(); }));
    EXPECT_EQ(recorder->edit->cell, cell);
    EXPECT_EQ(recorder->edit->ok, "true");
    EXPECT_EQ(recorder->edit->result, "Saved\n");
    EXPECT_EQ(recorder->edit->result_code, "12");
    // Comparing with a vector of one body also proves that the edit was sent exactly once.
    EXPECT_EQ(support::bodies(GetParam().reqType), std::vector<json>{GetParam().body});
}

// The values are chosen to show that the operations neither trim nor validate: blanks, empty texts
// and leading zeros must arrive as they were given.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileEditRequestTest,
    ::testing::Values(
        EditCase{"Information",
                 "profile_information",
                 [](auto cell, auto recorder) {
                     // The blank name and the empty pass are both sent; an empty field is not
                     // dropped from the body.
                     ProfileInformationApi().request(ProfileInformationSend("1001", " ", "+1", ""),
                                                     cell, recorder);
                 },
                 {{"req_type", "profile_information"},
                  {"token", "tok"},
                  {"id", "1001"},
                  {"name", " "},
                  {"phone", "+1"},
                  {"pass", ""}}},
        EditCase{"Mail",
                 "profile_mail",
                 [](auto cell, auto recorder) {
                     // The pin travels as text, so 012345 keeps its leading zero, which a number
                     // would lose.
                     ProfileMailApi().request(ProfileMailSend("1001", "a@b.cd", "012345"), cell,
                                              recorder);
                 },
                 {{"req_type", "profile_mail"},
                  {"token", "tok"},
                  {"id", "1001"},
                  {"mail", "a@b.cd"},
                  {"pin", "012345"}}},
        EditCase{"MailActivation",
                 "profile_mail_activation",
                 [](auto cell, auto recorder) {
                     // An empty id does not stop the request; it goes out as "".
                     ProfileMailActivationApi().request(
                         ProfileMailActivationSend("", "a@b.cd", "00012345"), cell, recorder);
                 },
                 {{"req_type", "profile_mail_activation"},
                  {"token", "tok"},
                  {"id", ""},
                  {"mail", "a@b.cd"},
                  {"activation", "00012345"}}},
        EditCase{"Pin",
                 "profile_pin",
                 [](auto cell, auto recorder) {
                     // A pin of letters is passed on unchanged, so a check on its form has to be
                     // made before this call.
                     ProfilePinApi().request(ProfilePinSend("1001", "abc"), cell, recorder);
                 },
                 {{"req_type", "profile_pin"}, {"token", "tok"}, {"id", "1001"}, {"pin", "abc"}}},
        EditCase{"Erc20",
                 "profile_erc20",
                 [](auto cell, auto recorder) {
                     ProfileErc20Api().request(ProfileErc20Send("1001", "0xE", "123456"), cell,
                                               recorder);
                 },
                 {{"req_type", "profile_erc20"},
                  {"token", "tok"},
                  {"id", "1001"},
                  {"address", "0xE"},
                  {"pin", "123456"}}},
        EditCase{"Trc20",
                 "profile_trc20",
                 [](auto cell, auto recorder) {
                     // An address of two blanks arrives as two blanks.
                     ProfileTrc20Api().request(ProfileTrc20Send("1001", "  ", "654321"), cell,
                                               recorder);
                 },
                 {{"req_type", "profile_trc20"},
                  {"token", "tok"},
                  {"id", "1001"},
                  {"address", "  "},
                  {"pin", "654321"}}}),
    CaseName());

// The bytes FF and FE never occur in UTF-8, so this pin cannot be written as JSON text. The
// failure arises before anything is sent, which the count of zero confirms, yet it takes the same
// queued route as a service's reply and brings the cell back. Its code 2 sets it apart from code
// 1, given for an answer that cannot be parsed.
TEST_F(ProfileRepliesTest, AnEditThatCannotBeEncodedReachesTheHandlerWithCodeTwo) {
    auto recorder = std::make_shared<ProfileRecorder>();
    auto cell = std::make_shared<ProfileCollectionViewCell>();
    ProfilePinApi().request(ProfilePinSend("1001", "\xff\xfe"), cell, recorder);
    EXPECT_FALSE(recorder->edit.has_value());  // queued, not handled at once
    ASSERT_TRUE(runUntil([&] { return recorder->edit.has_value(); }));
    EXPECT_EQ(recorder->edit->cell, cell);
    EXPECT_EQ(recorder->edit->result, "unknown error! code: 2");
    EXPECT_EQ(recorder->edit->result_code, "2");
    EXPECT_EQ(service().count("profile_pin"), 0u);
}

}  // namespace
}  // namespace profiletest
