/*
 * Takes the three registration steps through accepted, refused and delayed replies, and checks
 * what each request carries and what stays behind for the next step. The steps hand data on
 * through the static strings of SaveData: step 1 keeps the introducer and whether a hand may be
 * chosen, step 2 the mail address, and step 3 sends them. The fixture fills these strings before
 * each test, so a step can be opened by itself; a test that needs other values sets them before it
 * opens the screen. Replies for the cost list must also be set by then, because step 3 asks for it
 * on opening.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AccountTest.h"
#include "app/account/RegisterStep2ViewController.h"
#include "app/account/RegisterStep3ViewController.h"
#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"

using support::service;

namespace accounttest {
namespace {

class RegisterTest : public AccountTest {
  protected:
    void SetUp() override {
        // The base fixture is set up first, so the values below are the last ones written before a
        // test begins.
        AccountTest::SetUp();
        SaveData::introducerMail = "intro@example.com";
        SaveData::introducerId = "1001";
        SaveData::allowHand = "true";
        SaveData::email = "new@example.com";
    }

    // Fills the three text fields step 3 checks and leaves both wheels alone, so a test can move
    // them before or after.
    static void fillStep3(support::ScreenDriver& screen) {
        screen.type("textFieldFullName", "Ann Lee")
            .type("textFieldTransactionID", "tx-1")
            .type("textFieldPaymentApproval", "ap-1");
    }

    static std::vector<std::string> costTitles(support::ScreenDriver& screen) {
        // Column 0; the tests pick rows in that same column.
        return screen.find<platform::PickerView>("pickerCost")->titles(0);
    }
};

// ---------------------------------------------------------------------------
// Step 1

struct AllowHandCase {
    std::string name;
    // Any JSON type is possible, so a row can send the number 1 or true as well as the text "1".
    json allowHand;  // null: the key is left out
    // The flag is kept as the text "true" or "false", not as a bool.
    std::string kept;
};

class AllowHandTest : public RegisterTest, public ::testing::WithParamInterface<AllowHandCase> {};

TEST_P(AllowHandTest, OnlyTheTextOneLetsTheNewcomerChooseAHand) {
    // Clears the fixture's "true". Otherwise the row that expects "true" would pass even if the
    // reply had been ignored.
    SaveData::allowHand = "";
    json reply = {{"introducer_name", "Bea"}, {"introducer_mail", "bea@example.com"}};
    // The row "Missing" passes nullptr, which becomes a JSON null here, and the reply then has no
    // such key at all.
    if (!GetParam().allowHand.is_null()) reply["allow_hand"] = GetParam().allowHand;
    service().on("register_step_1", accepted(reply));
    auto screen = open(kStep1);
    screen.type("textFieldIntroducer", "2002").tap("btnNext").settle();

    EXPECT_EQ(SaveData::allowHand, GetParam().kept);
    EXPECT_EQ(SaveData::introducerMail, "bea@example.com");
    EXPECT_EQ(SaveData::introducerId, "2002");
    ASSERT_EQ(screen.screenName(), "RegisterStep2ViewController");
    // Step 2 opened after the reply was handled, so it already shows the new mail address.
    EXPECT_EQ(screen.text("textViewIntroducerEmail"), "bea@example.com");
}

// Only the string "1" gives "true". The number 1, the boolean true and the text "true" are all
// kept as "false", as is a reply without the key.
INSTANTIATE_TEST_SUITE_P(Replies, AllowHandTest,
                         ::testing::Values(AllowHandCase{"One", "1", "true"},
                                           AllowHandCase{"Zero", "0", "false"},
                                           AllowHandCase{"TrueText", "true", "false"},
                                           AllowHandCase{"Empty", "", "false"},
                                           AllowHandCase{"Number", 1, "false"},
                                           AllowHandCase{"Boolean", true, "false"},
                                           AllowHandCase{"Missing", nullptr, "false"}),
                         ByName());

// The fixture's values serve as the data of an earlier pass through step 1. A refusal must leave
// the three introducer strings as they were, not half replaced.
TEST_F(RegisterTest, ARefusedIntroducerLeavesTheEarlierStepsDataAlone) {
    service().on("register_step_1", refused({"Introducer not found", "12"}));
    auto screen = open(kStep1);
    screen.type("textFieldIntroducer", "9999").tap("btnNext").settle();
    EXPECT_EQ(screen.text("toast"), "Introducer not found\n");
    EXPECT_EQ(SaveData::introducerId, "1001");
    EXPECT_EQ(SaveData::introducerMail, "intro@example.com");
    EXPECT_EQ(SaveData::allowHand, "true");
}

// ---------------------------------------------------------------------------
// Step 2

TEST_F(RegisterTest, Step2ShowsTheIntroducersMailAndKeepsTheAcceptedAddress) {
    service().on("register_step_2", accepted());
    auto screen = open(kStep2);
    EXPECT_EQ(screen.text("textViewIntroducerEmail"), "intro@example.com");
    screen.type("textFieldEmail", "Other.Name@Mail.example.org").tap("btnNext").settle();
    // Kept exactly as typed, capitals included.
    EXPECT_EQ(SaveData::email, "Other.Name@Mail.example.org");
    ASSERT_EQ(screen.screenName(), "RegisterStep3ViewController");
    // Despite its name, this view shows the introducer's mail address and not the id "1001".
    EXPECT_EQ(screen.text("textViewIntroducerId"), "intro@example.com");
}

// The address is kept only once the service has accepted it, so the fixture's value is still there
// after the refusal.
TEST_F(RegisterTest, Step2KeepsNothingWhenTheAddressIsRefused) {
    service().on("register_step_2", refused({"E-mail in use", "31"}));
    auto screen = open(kStep2);
    screen.type("textFieldEmail", "used@example.com").tap("btnNext").settle();
    EXPECT_EQ(SaveData::email, "new@example.com");
    EXPECT_EQ(screen.text("toast"), "E-mail in use\n");
}

TEST_F(RegisterTest, ANewIntroducerShowsOnTheNewStep2WhileTheOlderOneKeepsTheOld) {
    service().on("register_step_1",
                 accepted({{"introducer_mail", "bea@example.com"}, {"allow_hand", "0"}}));
    service().on("register_step_2", accepted());
    auto screen = open(kStep2);
    // Held on to so that this screen can be examined later, when two others lie over it.
    auto older = screen.topController<RegisterStep2ViewController>();
    ASSERT_EQ(screen.text("textViewIntroducerEmail"), "intro@example.com");

    // After the first tap the driver works on the new step 1, so the entry and the second tap
    // belong to that screen.
    screen.tap("btnChangeIntroducer").type("textFieldIntroducer", "2002").tap("btnNext").settle();
    ASSERT_EQ(screen.screenName(), "RegisterStep2ViewController");
    auto newer = screen.topController<RegisterStep2ViewController>();
    ASSERT_NE(newer.get(), older.get());
    // Stacked: the new step 2 over the new step 1 over the older step 2.
    EXPECT_EQ(newer->presentingViewController()->presentingViewController().get(), older.get());
    EXPECT_EQ(screen.text("textViewIntroducerEmail"), "bea@example.com");
    // Read from the controller's own label, since the driver's lookup above is for the screen on
    // top. The older screen took its text when it opened and doesn't follow later changes of
    // SaveData.
    EXPECT_EQ(older->textViewIntroducerEmail->text(), "intro@example.com");

    // What goes on from the new step 2 is the new introducer's.
    screen.type("textFieldEmail", "new@example.com").tap("btnNext").settle();
    EXPECT_EQ(bodies("register_step_2").at(0)["introducer"], "2002");
    ASSERT_EQ(screen.screenName(), "RegisterStep3ViewController");
    EXPECT_EQ(screen.text("textViewIntroducerId"), "bea@example.com");
    // The reply's allow_hand of "0" was kept as "false", and step 3 hides the hand wheel for that
    // value.
    EXPECT_FALSE(screen.isShowing("pickerPosion"));
}

// The value kept is the one sent, which the service accepted, not what the field holds when
// the reply is handled.
struct KeptAsSent {
    std::string name;
    Scene scene;
    std::string field;
    std::string reqType;
    // The member of the request body that carries the field's text.
    std::string sentKey;
    // Points at a static string of SaveData, so the row owns nothing and the test reads the value
    // as it is after the reply.
    std::string* kept;
    std::string opens;
    std::string blur;  // the screen's busy overlay
};

class KeptAsSentTest : public RegisterTest, public ::testing::WithParamInterface<KeptAsSent> {};

// Three texts could be kept: the one from before, the one sent and the one in the field at the
// end. They all differ here, so the check can tell them apart.
TEST_P(KeptAsSentTest, EditingTheFieldWhileTheRequestIsOutChangesNothing) {
    const KeptAsSent& step = GetParam();
    service().on(step.reqType, accepted({{"introducer_mail", "bea@example.com"}}));
    HeldReplies held(step.reqType);
    auto screen = open(step.scene);
    // Step 1 takes this text too, as its field is checked for being empty and not for the form of
    // an address.
    screen.type(step.field, "first@example.com").tap("btnNext");
    ASSERT_TRUE(held.waitUntilHeld());
    // The busy overlay keeps the member's finger off the field now; the field still changes
    // beneath it, as if the platform had typed.
    EXPECT_EQ(screen.command("type " + step.field + " x"),
              "\"" + step.field + "\" is covered by \"" + step.blur + "\"");
    // Types straight into the field and so gets past the overlay that stopped the driver. The edit
    // must succeed, or the field would still hold what was sent and the test would prove nothing.
    ASSERT_TRUE(screen.find<platform::TextField>(step.field)->userType("second@example.com"));
    held.release();
    screen.settle();

    EXPECT_EQ(bodies(step.reqType).at(0)[step.sentKey], "first@example.com");
    // The reply doesn't repeat the sent value, so the screen must have remembered it from the
    // request.
    EXPECT_EQ(*step.kept, "first@example.com");
    EXPECT_EQ(screen.screenName(), step.opens);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KeptAsSentTest,
    ::testing::Values(KeptAsSent{"Introducer", kStep1, "textFieldIntroducer", "register_step_1",
                                 "introducer", &SaveData::introducerId,
                                 "RegisterStep2ViewController", "blurView"},
                      KeptAsSent{"Email", kStep2, "textFieldEmail", "register_step_2", "mail",
                                 &SaveData::email, "RegisterStep3ViewController", "blureView"}),
    ByName());

// A later try sends, and keeps, the field as it then stands.
TEST_F(RegisterTest, ATryAfterARefusalKeepsWhatThatTrySent) {
    // Refuses the first try only; the second one gets the accepted reply below.
    service().then("register_step_1", refused({"Introducer not found", "12"}));
    service().on("register_step_1", accepted({{"introducer_mail", "bea@example.com"}}));
    auto screen = open(kStep1);
    screen.type("textFieldIntroducer", "9999").tap("btnNext").settle();
    EXPECT_EQ(screen.screenName(), "RegisterStep1ViewController");
    screen.type("textFieldIntroducer", "2002").tap("btnNext").settle();
    // "9999" was sent first and refused, so it must not be what is left behind.
    EXPECT_EQ(SaveData::introducerId, "2002");
    EXPECT_EQ(screen.screenName(), "RegisterStep2ViewController");
}

// From step 1 to the end: what the later steps carry is what the service accepted, even
// though both fields were edited while their requests were out.
TEST_F(RegisterTest, TheLaterStepsCarryTheAcceptedIntroducerAndAddress) {
    // The fixture's introducer is "1001", the same as the one sent below. Clearing both strings
    // makes sure that the later steps get their values from this run.
    SaveData::introducerId.clear();
    SaveData::email.clear();
    service().on("register_step_1",
                 accepted({{"introducer_mail", "bea@example.com"}, {"allow_hand", "0"}}));
    service().on("register_step_2", accepted());
    service().on("register_step_3", accepted({{"message", "Welcome"}}));
    service().on("send_approval", accepted());
    auto screen = open(kStep1);
    // Sends the field's text, then types another while the reply is held back.
    auto editWhileOut = [&](const std::string& reqType, const std::string& field,
                            const std::string& sent, const std::string& later) {
        HeldReplies held(reqType);
        screen.type(field, sent).tap("btnNext");
        // Returned and not asserted here, because an ASSERT macro can only be used in a function
        // that returns void. The callers assert the result.
        const bool out = held.waitUntilHeld();
        screen.find<platform::TextField>(field)->userType(later);  // beneath the busy overlay
        // Released by hand, as the hold would otherwise last until the lambda returns and the
        // reply could not arrive while the screen settles.
        held.release();
        screen.settle();
        return out;
    };
    ASSERT_TRUE(editWhileOut("register_step_1", "textFieldIntroducer", "1001", "2002"));
    ASSERT_EQ(screen.screenName(), "RegisterStep2ViewController");
    ASSERT_TRUE(
        editWhileOut("register_step_2", "textFieldEmail", "ann@example.com", "eve@example.com"));
    ASSERT_EQ(screen.screenName(), "RegisterStep3ViewController");
    // Comes before the registration, since an accepted registration leaves step 3 and its resend
    // label.
    screen.tap("btnResendApproval").settle();
    fillStep3(screen);
    screen.tap("btnNext").settle();

    EXPECT_EQ(bodies("register_step_1").at(0)["introducer"], "1001");
    EXPECT_EQ(bodies("register_step_2").at(0)["introducer"], "1001");
    EXPECT_EQ(bodies("register_step_2").at(0)["mail"], "ann@example.com");
    EXPECT_EQ(bodies("send_approval").at(0)["mail"], "ann@example.com");
    const json step3 = bodies("register_step_3").at(0);
    EXPECT_EQ(step3["introducer"], "1001");
    EXPECT_EQ(step3["mail"], "ann@example.com");
}

// ---------------------------------------------------------------------------
// Step 3: loading

TEST_F(RegisterTest, Step3AsksForTheCostListOnceAndListsItsTitles) {
    StoredSettings::write("t1", StoredSettings::token);
    auto screen = open(kStep3);
    // Nothing was tapped: opening the screen is enough to send this one request.
    EXPECT_EQ(bodies("register_cost"),
              (std::vector<json>{{{"req_type", "register_cost"}, {"token", "t1"}}}));
    EXPECT_EQ(costTitles(screen), (std::vector<std::string>{"100 USDT", "200 USDT", "500 USDT"}));
    // With the wheel untouched, the first row is the one chosen.
    EXPECT_EQ(screen.text("pickerCost"), "100 USDT");
    // Six rows, numbered from 0. The service gets the row number plus one, so "Left" goes out as
    // "1" and "Right of right" as "6".
    EXPECT_EQ(screen.find<platform::PickerView>("pickerPosion")->titles(0),
              (std::vector<std::string>{"Left", "Right", "Left of left", "Right of left",
                                        "Left of right", "Right of right"}));
    EXPECT_EQ(screen.find<platform::ScrollView>("scroller")->contentSize().height, 820);
}

struct HandLayout {
    // The value as text, just as step 1 leaves it in SaveData.
    std::string allowHand;
    bool choiceShown;
};

class HandLayoutTest : public RegisterTest, public ::testing::WithParamInterface<HandLayout> {};

// Hiding the hand choice also closes its gap. The full name's title then stands 36 below the top
// of the introducer's mail, and further down when the choice is shown.
TEST_P(HandLayoutTest, HidesTheHandChoiceOnlyWhenNotAllowed) {
    SaveData::allowHand = GetParam().allowHand;
    auto screen = open(kStep3);
    EXPECT_EQ(screen.isShowing("pickerPosion"), GetParam().choiceShown);
    EXPECT_EQ(screen.isShowing("titlePostion"), GetParam().choiceShown);
    auto introducer = screen.find<platform::Label>("textViewIntroducerId")->frame();
    auto fullName = screen.find<platform::Label>("titleFullName")->frame();
    if (GetParam().choiceShown)
        EXPECT_GT(fullName.origin.y, introducer.origin.y + 36);
    else
        EXPECT_EQ(fullName.origin.y, introducer.origin.y + 36);
}

// Only the exact text "false" hides the choice. An empty string, as when step 1 has kept nothing,
// and "False" with a capital both show it.
INSTANTIATE_TEST_SUITE_P(AllowHand, HandLayoutTest,
                         ::testing::Values(HandLayout{"false", false}, HandLayout{"true", true},
                                           HandLayout{"", true}, HandLayout{"False", true}));

// ---------------------------------------------------------------------------
// Step 3: the registration

struct Choice {
    std::string name;
    std::string allowHand;
    // Without a value the wheel isn't touched, which is not the same as picking row 0, so both
    // have a row in the table.
    std::optional<int> position;  // the row picked, if the wheel was moved
    std::optional<int> cost;
    std::string hand;
    std::string costId;
};

class Step3ChoiceTest : public RegisterTest, public ::testing::WithParamInterface<Choice> {};

// Follows a choice from the wheels to the request: the hand is worked out from the row's number,
// while the cost is looked up as the id of the chosen row.
TEST_P(Step3ChoiceTest, SendsTheNineFieldsWithTheChosenHandAndCostId) {
    const Choice& choice = GetParam();
    StoredSettings::write("t1", StoredSettings::token);
    SaveData::allowHand = choice.allowHand;
    service().on("register_step_3", accepted({{"message", "Welcome"}}));
    auto screen = open(kStep3);
    fillStep3(screen);
    if (choice.position) screen.pick("pickerPosion", 0, *choice.position);
    if (choice.cost) screen.pick("pickerCost", 0, *choice.cost);
    screen.tap("btnNext").settle();

    // The whole body is compared, so the nine members must be there and no others.
    EXPECT_EQ(bodies("register_step_3"), (std::vector<json>{{{"req_type", "register_step_3"},
                                                             {"token", "t1"},
                                                             {"mail", "new@example.com"},
                                                             {"introducer", "1001"},
                                                             {"hand", choice.hand},
                                                             {"name", "Ann Lee"},
                                                             {"transaction", "tx-1"},
                                                             {"approval", "ap-1"},
                                                             {"cost", choice.costId}}}));
    EXPECT_EQ(screen.screenName(), "SignInViewController");
}

// Row 5 of the hand wheel gives "6", and row 2 of the cost wheel gives "c3". With the hand choice
// hidden, "1" is sent, the same as for an untouched wheel.
INSTANTIATE_TEST_SUITE_P(
    Pickers, Step3ChoiceTest,
    ::testing::Values(Choice{"NothingMoved", "true", std::nullopt, std::nullopt, "1", "c1"},
                      Choice{"RightOfRightAndThirdCost", "true", 5, 2, "6", "c3"},
                      Choice{"LeftOfLeftAndSecondCost", "true", 2, 1, "3", "c2"},
                      Choice{"MovedBackToTheFirst", "true", 0, 0, "1", "c1"},
                      Choice{"NoHandChoice", "false", std::nullopt, 1, "1", "c2"}),
    ByName());

struct CostRows {
    std::string name;
    // Must be set before step 3 opens, as that is when the list is asked for.
    support::Reply costReply;
    // The cost row to pick. Without a value the wheel stays where the reply left it.
    std::optional<int> pick;
};

class NoUsableCostTest : public RegisterTest, public ::testing::WithParamInterface<CostRows> {};

// A registration needs the id of a cost. If the chosen row has none, the tap ends with a message,
// and the busy state doesn't remain on the screen.
TEST_P(NoUsableCostTest, SaysSoAndSendsNothing) {
    service().on("register_cost", GetParam().costReply);
    auto screen = open(kStep3);
    fillStep3(screen);
    if (GetParam().pick) screen.pick("pickerCost", 0, *GetParam().pick);
    screen.advance(5);  // any toast of the cost reply is gone
    screen.tap("btnNext").settle();

    EXPECT_EQ(screen.text("toast"), RegisterStep3ViewController::kNoCostMessage);
    EXPECT_FALSE(screen.isShowing("indicator"));
    EXPECT_FALSE(screen.isShowing("blureView"));
    EXPECT_EQ(service().count("register_step_3"), 0u);
}

// The text fields stay empty here while the cost is unusable too, and the toast shows which of the
// two is checked first.
TEST_P(NoUsableCostTest, ChecksTheFieldsFirst) {
    service().on("register_cost", GetParam().costReply);
    auto screen = open(kStep3);
    if (GetParam().pick) screen.pick("pickerCost", 0, *GetParam().pick);
    screen.advance(5);
    screen.tap("btnNext").settle();

    EXPECT_EQ(screen.text("toast"), "Full name not entered!");
    EXPECT_FALSE(screen.isShowing("indicator"));
    EXPECT_EQ(service().count("register_step_3"), 0u);
}

// An id has to be text, so the number 7 doesn't count. In the last row, "c1" belongs to row 0 but
// row 1 was picked: the screen must not fall back on a row the member didn't choose.
INSTANTIATE_TEST_SUITE_P(
    Replies, NoUsableCostTest,
    ::testing::Values(
        CostRows{"Refused", refused({"Closed", "40"}), std::nullopt},
        CostRows{"NotJson", support::Reply::raw("<html>"), std::nullopt},
        CostRows{"EmptyTable", accepted({{"result_table", json::array()}}), std::nullopt},
        CostRows{"RowWithoutId", accepted({{"result_table", {{{"title", "Free"}}}}}), std::nullopt},
        CostRows{"NumericId", accepted({{"result_table", {{{"id", 7}, {"title", "Seven"}}}}}),
                 std::nullopt},
        CostRows{"ChosenRowWithoutId",
                 accepted({{"result_table", {{{"id", "c1"}, {"title", "A"}}, {{"title", "B"}}}}}),
                 1}),
    ByName());

// The chosen row number is used to find the id, so titles and ids must stay in step. If the
// untitled row were dropped, "C" would move to row 1 and row 2 would be gone.
TEST_F(RegisterTest, ARowWithoutATitleKeepsItsPlaceInTheWheel) {
    service().on(
        "register_cost",
        accepted(
            {{"result_table",
              {{{"id", "a"}, {"title", "A"}}, {{"id", "b"}}, {{"id", "c"}, {"title", "C"}}}}}));
    service().on("register_step_3", accepted());
    auto screen = open(kStep3);
    // The row with id "b" is listed with an empty title.
    EXPECT_EQ(costTitles(screen), (std::vector<std::string>{"A", "", "C"}));
    fillStep3(screen);
    screen.pick("pickerCost", 0, 2).tap("btnNext").settle();
    EXPECT_EQ(bodies("register_step_3").at(0)["cost"], "c");
}

TEST_F(RegisterTest, EachGoodCostReplyReplacesTheWholeList) {
    service().on("register_step_3", accepted());
    auto screen = open(kStep3);
    // The handler is called directly below, which gives the open screen further replies without
    // sending another request.
    auto step3 = screen.topController<RegisterStep3ViewController>();
    // Picks the last of the three default rows, so that a shorter list has to move the wheel.
    screen.pick("pickerCost", 0, 2);

    RegisterCostReceived shorter;
    shorter.ok = "true";
    // Two rows replace three. Row 2 no longer exists, the wheel goes to row 1, and its id "y" is
    // the one sent at the end.
    shorter.result_table = {{{"id", "x"}, {"title", "X"}}, {{"id", "y"}, {"title", "Y"}}};
    step3->handleRegisterCostReply(shorter);
    EXPECT_EQ(costTitles(screen), (std::vector<std::string>{"X", "Y"}));
    // The wheel moved to the last row left; that row is the one sent.
    EXPECT_EQ(screen.text("pickerCost"), "Y");

    RegisterCostReceived refusedList;
    refusedList.result_code = "40";
    // A refusal after a good list takes nothing away: rows and choice stay usable.
    step3->handleRegisterCostReply(refusedList);
    EXPECT_EQ(costTitles(screen), (std::vector<std::string>{"X", "Y"}));

    fillStep3(screen);
    screen.tap("btnNext").settle();
    EXPECT_EQ(bodies("register_step_3").at(0)["cost"], "y");
}

// Unlike the forms, this request isn't repeated after the token has been renewed. The new token is
// stored for later requests, and the cost wheel stays empty.
TEST_F(RegisterTest, AFreshTokenForTheCostListAsksForNothingMore) {
    service().then("register_cost", refused({"0004"}));
    service().on("login", accepted({{"token", "fresh"}}));
    auto screen = open(kStep3);
    EXPECT_EQ(service().count("login"), 1u);
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "fresh");
    EXPECT_EQ(service().count("register_cost"), 1u);
    EXPECT_TRUE(costTitles(screen).empty());
    EXPECT_FALSE(screen.isShowing("toast"));
}

TEST_F(RegisterTest, AClientFailureOfTheRegistrationAsksTheMemberToLeave) {
    // The body says the registration was accepted, but the status 500 outweighs it: the screen
    // reports a failed connection and doesn't move on.
    service().on("register_step_3", support::Reply::json({{"ok", "true"}}, 500));
    auto screen = open(kStep3);
    fillStep3(screen);
    screen.tap("btnNext").settle();
    EXPECT_EQ(screen.text("toast"),
              "Can't connect to server! please check your internet connection.\nPlease exit "
              "Application!");
    // The overlay must be gone after a failure as well, or the form would stay covered.
    EXPECT_FALSE(screen.isShowing("blureView"));
    EXPECT_EQ(screen.screenName(), "RegisterStep3ViewController");
}

// ---------------------------------------------------------------------------
// Step 3: the payment information mail

TEST_F(RegisterTest, TheResendLabelMailsThePaymentInformationForMemberZero) {
    StoredSettings::write("t1", StoredSettings::token);
    // A stored member id that must not be used: the body below has "0" as its id.
    StoredSettings::write("555", StoredSettings::userId);
    // The result text in this reply is not what the toast shows; the screen has a message of its
    // own.
    service().on("send_approval", accepted({{"result", {"ignored"}}}));
    auto screen = open(kStep3);
    screen.type("textFieldFullName", "Ann");
    {
        HeldReplies held("send_approval");
        screen.tap("btnResendApproval");
        ASSERT_TRUE(held.waitUntilHeld());
        // This request shows no busy state, so the form can still be used while the mail is being
        // asked for.
        EXPECT_FALSE(screen.isShowing("indicator"));
        EXPECT_FALSE(screen.isShowing("blureView"));
    }
    screen.settle();

    EXPECT_EQ(bodies("send_approval"), (std::vector<json>{{{"req_type", "send_approval"},
                                                           {"token", "t1"},
                                                           {"mail", "new@example.com"},
                                                           {"id", "0"}}}));
    EXPECT_EQ(screen.text("toast"), "Registration information has been send to your mail!");
    EXPECT_EQ(screen.screenName(), "RegisterStep3ViewController");
    // The mail leaves the half-filled form as it was.
    EXPECT_EQ(screen.text("textFieldFullName"), "Ann");
}

// A second mail is harmless: each tap mails, also while an earlier mail is still asked for,
// and each reply shows its toast.
TEST_F(RegisterTest, EachTapOfTheResendLabelSendsAnotherMail) {
    service().on("send_approval", accepted());
    auto screen = open(kStep3);
    {
        HeldReplies held("send_approval");
        // The first request is known to be out before the next taps, so those two really do
        // overlap with it.
        screen.tap("btnResendApproval");
        ASSERT_TRUE(held.waitUntilHeld());
        screen.tap("btnResendApproval").tap("btnResendApproval");
        // Three replies held at the same time show that no tap was dropped or put off until an
        // earlier reply had come.
        EXPECT_TRUE(held.waitUntilHeld(3));
    }
    screen.settle();
    EXPECT_EQ(service().count("send_approval"), 3u);
    EXPECT_EQ(screen.text("toast"), "Registration information has been send to your mail!");
}

// The renewal ends there: the mail is not sent by itself, no toast appears, and the member has to
// tap again.
TEST_F(RegisterTest, AFreshTokenForTheMailDoesNotSendItAgain) {
    service().then("send_approval", refused({"0003"}));
    service().on("login", accepted({{"token", "fresh"}}));
    auto screen = open(kStep3);
    screen.tap("btnResendApproval").settle();
    EXPECT_EQ(service().count("login"), 1u);
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "fresh");
    // One request, the refused one.
    EXPECT_EQ(service().count("send_approval"), 1u);
    EXPECT_FALSE(screen.isShowing("toast"));
}

// An ordinary refusal of the mail shows the service's text, followed by a line break, and "55" is
// left out of it.
TEST_F(RegisterTest, ARefusedMailShowsTheServicesMessage) {
    service().on("send_approval", refused({"Try later", "55"}));
    auto screen = open(kStep3);
    screen.tap("btnResendApproval").settle();
    EXPECT_EQ(screen.text("toast"), "Try later\n");
}

TEST_F(RegisterTest, AMailThatCannotBeEncodedAsksTheMemberToLeave) {
    // The byte 0xff occurs nowhere in UTF-8, so the JSON body can't be built from this address.
    // The escape ends before "@", which is not a hex digit.
    SaveData::email = "new\xff@example.com";  // not UTF-8
    auto screen = open(kStep3);
    screen.tap("btnResendApproval").settle();
    EXPECT_EQ(screen.text("toast"), "unknown error! code: 2\nPlease exit Application!");
    // The failure comes before anything is sent, so the service sees no request.
    EXPECT_EQ(service().count("send_approval"), 0u);
}

class RepeatedMailRefusalTest : public RegisterTest,
                                public ::testing::WithParamInterface<std::string> {};

// Refuses the mail every time, even with the new token, to show that one tap leads to one renewal
// and not to a loop.
TEST_P(RepeatedMailRefusalTest, EachTapRenewsTheTokenAgain) {
    service().on("send_approval", refused({GetParam()}));
    service().on("login", accepted({{"token", "fresh"}}));
    auto screen = open(kStep3);
    // Four taps in a row: the number of logins must equal the tap's number, so earlier refusals
    // neither use up the renewals nor add further ones.
    for (int tap = 1; tap <= 4; ++tap) {
        screen.tap("btnResendApproval").settle();
        EXPECT_EQ(service().count("login"), static_cast<std::size_t>(tap)) << "tap " << tap;
        EXPECT_FALSE(screen.isShowing("toast")) << "tap " << tap << ": " << screen.text("toast");
    }
    // Four taps, four mails asked for. A repeat after a renewal would have made it more.
    EXPECT_EQ(service().count("send_approval"), 4u);
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "fresh");
}

// Both codes lead to the same renewal.
INSTANTIATE_TEST_SUITE_P(TokenCodes, RepeatedMailRefusalTest, ::testing::Values("0003", "0004"));

}  // namespace
}  // namespace accounttest
