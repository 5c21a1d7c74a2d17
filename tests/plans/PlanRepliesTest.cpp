// What the plan screens do with the service's replies: the payment-information mail, the
// reply ladder, and the token refresh that repeats the request of its tag.

#include <memory>
#include <string>
#include <vector>

#include "PlanTest.h"
#include "app/shell/Restart.h"
#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace plantest {
namespace {

// A failure found by the client itself ends with this hint, while a refusal by the service shows
// its own message and a bare newline, as in "No mail address\n". The leading newline belongs to
// the hint, so the failure text is joined to it without a separator.
const std::string kExitHint = "\nPlease exit Application!";
const std::string kInformationTitle = "Click here to get payment information!";
const std::string kInformationSent = "Payment information has been send to your email!";

// The expected mail request. The address and the id repeat what PlanTest::SetUp() seeds, so the
// two must change together; only the token varies, because a repeat after a refresh differs in
// nothing else.
json mailBody(const std::string& token) {
    return {{"req_type", "send_approval"},
            {"token", token},
            {"mail", "member@example.com"},
            {"id", "77"}};
}

// Each case runs once for every screen in planScreens(), 3 with a user list and 4 without, so
// texts that differ by screen must come from GetParam().
class PlanRepliesTest : public PlanTest, public ::testing::WithParamInterface<PlanScreen> {
  protected:
    // The screen with a payment typed that passes the checks.
    support::ScreenDriver openFilled() {
        auto screen = open(GetParam());
        screen.type("transactionIdTextField", "tx").type("paymentApprovalTextField", "ap");
        return screen;
    }
    // A new splash screen over the first screen alone: the plan screen is let go.
    static void expectStartedOver(support::ScreenDriver& screen,
                                  const platform::ViewController& planScreen) {
        const auto stack = screen.window()->presentationStack();
        ASSERT_EQ(stack.size(), 2u);
        EXPECT_EQ(stack[1]->className(), "SplashViewController");
        EXPECT_EQ(planScreen.presentingViewController(), nullptr);
    }
    // Matches openFilled(): on ActivateLeft, for example, the plan is "l1", the way "0" and the
    // fields "tx" and "ap". On screens with a user list planBody() adds the rows from SaveData as
    // they are at the moment of the call.
    json filledBody(const std::string& token) const {
        return planBody(GetParam(), token, GetParam().optionPrefix + "1", "0", "tx", "ap");
    }
};

TEST_P(PlanRepliesTest, TheInformationButtonHasThePaymentInformationMailed) {
    const PlanScreen& plan = GetParam();
    service().on("send_approval", accepted());
    auto screen = open(plan);
    {
        // Replies are held only inside this block. The sending title exists between the tap and
        // the reply, so it has to be read before the block ends and settle() lets the reply be
        // handled.
        HeldReplies held("send_approval");
        screen.tap(plan.informationButton);
        ASSERT_TRUE(held.waitUntilHeld());
        EXPECT_EQ(screen.text(plan.informationButton), "Sending payment information...");
    }
    screen.settle();
    EXPECT_EQ(bodies("send_approval"), std::vector<json>{mailBody("t1")});
    EXPECT_EQ(screen.text(plan.informationButton), kInformationTitle);
    EXPECT_EQ(screen.text("toast"), kInformationSent);
    EXPECT_EQ(screen.text("btnIncrease"), plan.sendTitle);
    EXPECT_EQ(service().count(plan.reqType), 0u);
}

TEST_P(PlanRepliesTest, TheMailGoesWithoutAnAddressOrAnId) {
    const PlanScreen& plan = GetParam();
    // Both values are emptied before the screen opens, so the case holds whether the screen reads
    // them on opening or at the tap. An empty value still travels as a key with an empty string;
    // it is neither dropped nor a reason to refuse the tap.
    SaveData::userMail.clear();
    StoredSettings::write("", StoredSettings::userId);
    service().on("send_approval", accepted());
    auto screen = open(plan);
    screen.tap(plan.informationButton).settle();
    EXPECT_EQ(bodies("send_approval"),
              (std::vector<json>{
                  {{"req_type", "send_approval"}, {"token", "t1"}, {"mail", ""}, {"id", ""}}}));
}

TEST_P(PlanRepliesTest, ARefusedMailResetsOnlyItsButtonAndShowsTheMessage) {
    const PlanScreen& plan = GetParam();
    // The refusal carries a text and a code. The text alone reaches the toast, and code 31 starts
    // neither a token refresh nor a restart, unlike 0003, 0004, 0104 and 0201 in the cases below.
    service().on("send_approval", refused({"No mail address", "31"}));
    auto screen = open(plan);
    screen.tap(plan.informationButton).settle();
    EXPECT_EQ(screen.text(plan.informationButton), kInformationTitle);
    EXPECT_EQ(screen.text("toast"), "No mail address\n");
    EXPECT_EQ(screen.text("btnIncrease"), plan.sendTitle);
}

// The repeat after a renewed token is the same payment: a tap meanwhile sends nothing, and
// the payment goes out once more, not twice.
TEST_P(PlanRepliesTest, AFreshTokenRepeatsThePlanRequestWithIt) {
    const PlanScreen& plan = GetParam();
    // An answer given with then() is used once and before the standing one from on(). The first
    // payment therefore meets 0003, which asks for a new token, and the repeat meets the accepted
    // reply.
    service().then(plan.reqType, refused({"0003"}));
    service().on(plan.reqType, accepted({{"message", "Done"}}));
    service().on("login", accepted({{"token", "fresh"}}));
    auto screen = openFilled();
    {
        HeldReplies token("login");
        screen.tap("btnIncrease");
        // One login request means the refusal has been handled and the refresh has begun. With its
        // reply held, the title is already back while the payment is still under way, which is the
        // moment the two extra taps must hit.
        ASSERT_TRUE(screen.runUntil([] { return service().count("login") == 1; }));
        EXPECT_EQ(screen.text("btnIncrease"), plan.repliedTitle);
        screen.tap("btnIncrease").tap("btnIncrease");
    }
    screen.settle();

    EXPECT_EQ(service().count("login"), 1u);
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "fresh");
    // Comparing the whole list fixes the number and the order of requests: the refused one with
    // "t1", then the same payment with "fresh". A tap that got through would add a third body.
    EXPECT_EQ(bodies(plan.reqType), (std::vector<json>{filledBody("t1"), filledBody("fresh")}));
    EXPECT_EQ(service().count("send_approval"), 0u);
    EXPECT_EQ(screen.text("btnIncrease"), plan.repliedTitle);
    EXPECT_EQ(screen.text("toast"), "Done");
}

// A second mail is harmless: a tap while the first is asked for mails again, and the
// payment's guard does not hold it back.
TEST_P(PlanRepliesTest, TwoTapsBeforeTheFirstReplySendTwoMails) {
    const PlanScreen& plan = GetParam();
    service().on("send_approval", accepted());
    auto screen = open(plan);
    {
        HeldReplies held("send_approval");
        screen.tap(plan.informationButton);
        ASSERT_TRUE(held.waitUntilHeld());
        screen.tap(plan.informationButton);
        EXPECT_TRUE(held.waitUntilHeld(2));
        EXPECT_EQ(screen.text(plan.informationButton), "Sending payment information...");
    }
    screen.settle();
    EXPECT_EQ(bodies("send_approval"), (std::vector<json>{mailBody("t1"), mailBody("t1")}));
    EXPECT_EQ(screen.text(plan.informationButton), kInformationTitle);
    EXPECT_EQ(screen.text("toast"), kInformationSent);
    EXPECT_EQ(service().count(plan.reqType), 0u);
}

TEST_P(PlanRepliesTest, AFreshTokenRepeatsOnlyTheMail) {
    const PlanScreen& plan = GetParam();
    service().then("send_approval", refused({"0004"}));
    service().on("send_approval", accepted());
    service().on("login", accepted({{"token", "fresh"}}));
    // The payment fields are filled although the mail needs none: a refresh that repeated the
    // payment as well would then pass the checks and be counted, so the zero below means
    // something.
    auto screen = openFilled();
    screen.tap(plan.informationButton).settle();

    EXPECT_EQ(service().count("login"), 1u);
    EXPECT_EQ(bodies("send_approval"), (std::vector<json>{mailBody("t1"), mailBody("fresh")}));
    EXPECT_EQ(service().count(plan.reqType), 0u);
    EXPECT_EQ(screen.text(plan.informationButton), kInformationTitle);
    EXPECT_EQ(screen.text("toast"), kInformationSent);
}

TEST_P(PlanRepliesTest, TheRepeatChecksTheFieldsAsTheyStandThen) {
    const PlanScreen& plan = GetParam();
    service().then(plan.reqType, refused({"0004"}));
    service().on("login", accepted({{"token", "fresh"}}));
    // Held until release() and not by a block, since the field must be emptied after the refusal
    // has been handled and before the new token triggers the repeat.
    HeldReplies token("login");
    auto screen = openFilled();
    screen.tap("btnIncrease");
    ASSERT_TRUE(screen.runUntil([] { return service().count("login") == 1; }));
    // The refusal has already set the title back.
    EXPECT_EQ(screen.text("btnIncrease"), plan.repliedTitle);
    screen.type("transactionIdTextField", "");
    token.release();
    screen.settle();

    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "fresh");
    EXPECT_EQ(service().count(plan.reqType), 1u);
    EXPECT_EQ(screen.text("toast"), plan.transactionCheck);
    EXPECT_EQ(screen.text("btnIncrease"), plan.repliedTitle);
    // The payment ended at its check: the button pays again.
    screen.type("transactionIdTextField", "tx").tap("btnIncrease").settle();
    // Going from 1 to 2 shows that the failed check also ended the guard against double payments.
    // Were it left on, this tap would send nothing.
    EXPECT_EQ(service().count(plan.reqType), 2u);
}

TEST_P(PlanRepliesTest, CodeZeroTwoZeroOneForgetsTheMemberAndStartsAgain) {
    const PlanScreen& plan = GetParam();
    service().on(plan.reqType, refused({"Signed out", "0201"}));
    auto screen = openFilled();
    // This shared pointer keeps the plan screen alive after it is let go, so that its presenter
    // and its button can still be read below.
    auto planScreen = screen.screenController();
    screen.tap("btnIncrease").settle();

    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), "");
    expectStartedOver(screen, *planScreen);
    // The plan screen, let go, has its button reset.
    EXPECT_EQ(planScreen->view()->find<platform::Button>("btnIncrease")->title(),
              plan.repliedTitle);
}

TEST_P(PlanRepliesTest, CodeZeroOneZeroFourStartsAgainAndKeepsTheMember) {
    const PlanScreen& plan = GetParam();
    service().on(plan.reqType, refused({"Closed", "0104"}));
    auto screen = openFilled();
    auto planScreen = screen.screenController();
    screen.tap("btnIncrease").settle();

    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), "77");
    expectStartedOver(screen, *planScreen);
}

// A restart while a payment is out lets its screen go; the service's answer still shows, on
// the screen in front (the new splash screen, with no lock stored).
TEST_P(PlanRepliesTest, TheAnswerToAPaymentWhoseScreenARestartLetGoShowsOnTheScreenInFront) {
    const PlanScreen& plan = GetParam();
    service().on("login", accepted({{"token", "fresh"}}));
    service().on("panel_status", accepted());
    support::HeldReply held(accepted({{"message", "Your plan is on its way"}}));
    service().then(plan.reqType, held.reply());
    auto screen = openFilled();
    // A weak pointer, because a shared one would keep the screen alive and the last check, that it
    // has expired, could not hold.
    std::weak_ptr<platform::ViewController> letGo = screen.screenController();
    screen.tap("btnIncrease");
    ASSERT_TRUE(screen.runUntil([&] { return held.isChosen(); }));
    restartForService(*screen.window()->rootViewController());
    ASSERT_TRUE(screen.runUntil([&] { return service().count("panel_status") == 1; }));

    held.release();
    screen.settle();
    EXPECT_EQ(screen.screenName(), "SplashViewController");
    EXPECT_EQ(screen.text("toast"), "Your plan is on its way");
    EXPECT_EQ(service().count(plan.reqType), 1u);
    EXPECT_TRUE(letGo.expired());
}

INSTANTIATE_TEST_SUITE_P(Screens, PlanRepliesTest, ::testing::ValuesIn(planScreens()), screenName);

// ---------------------------------------------------------------------------
// The client's own failures reach the member with the hint to leave.

struct ClientFailure {
    std::string name;
    Reply reply;
    std::string toast;
};

class PlanClientFailureTest
    : public PlanTest,
      public ::testing::WithParamInterface<std::tuple<PlanScreen, ClientFailure>> {};

TEST_P(PlanClientFailureTest, ThePlanRequestShowsTheFailureAndTheHint) {
    const auto& [plan, failure] = GetParam();
    service().on(plan.reqType, failure.reply);
    auto screen = open(plan);
    // On the second way the two fields are not needed, so the request goes out with them empty and
    // meets the scripted failure.
    screen.segment("paymentWaySegment", 1).tap("btnIncrease").settle();
    EXPECT_EQ(screen.text("btnIncrease"), plan.repliedTitle);
    EXPECT_EQ(screen.text("toast"), failure.toast + kExitHint);
}

TEST_P(PlanClientFailureTest, TheMailShowsTheFailureAndTheHint) {
    const auto& [plan, failure] = GetParam();
    service().on("send_approval", failure.reply);
    auto screen = open(plan);
    screen.tap(plan.informationButton).settle();
    EXPECT_EQ(screen.text(plan.informationButton), kInformationTitle);
    EXPECT_EQ(screen.text("toast"), failure.toast + kExitHint);
}

// Status500 carries a body that reads as a success, so only the HTTP status can make it a failure.
// NotJson fails by its body, which does not parse.
INSTANTIATE_TEST_SUITE_P(
    Screens, PlanClientFailureTest,
    ::testing::Combine(
        ::testing::ValuesIn(planScreens()),
        ::testing::Values(
            ClientFailure{"Status500", Reply::json({{"ok", "true"}}, 500),
                          "Can't connect to server! please check your internet connection."},
            ClientFailure{"NotJson", Reply::raw("<html></html>"), "unknown error! code: 1"})),
    ScreenAndCaseName());

class PlanEncodingTest : public PlanTest, public ::testing::WithParamInterface<PlanScreen> {};

TEST_P(PlanEncodingTest, APaymentThatCannotBeEncodedIsNotSent) {
    const PlanScreen& plan = GetParam();
    auto screen = open(plan);
    // The byte 0xFF occurs in no valid UTF-8 text, so the field passes the check for emptiness and
    // fails only when the request is encoded as JSON. That ends in code 2, whereas a reply that
    // does not parse gives code 1.
    screen.type("transactionIdTextField", "tx\xff").type("paymentApprovalTextField", "ap");
    screen.tap("btnIncrease").settle();
    EXPECT_EQ(screen.text("btnIncrease"), plan.repliedTitle);
    EXPECT_EQ(screen.text("toast"), "unknown error! code: 2" + kExitHint);
    EXPECT_EQ(service().count(plan.reqType), 0u);
}

TEST_P(PlanEncodingTest, AMailAddressThatCannotBeEncodedIsNotSent) {
    const PlanScreen& plan = GetParam();
    // The escape \xff takes in every hex digit that follows, and stops here only because "@" is
    // not one. A letter from a to f in its place would become part of the number.
    SaveData::userMail = "member\xff@example.com";
    auto screen = open(plan);
    screen.tap(plan.informationButton).settle();
    EXPECT_EQ(screen.text(plan.informationButton), kInformationTitle);
    EXPECT_EQ(screen.text("toast"), "unknown error! code: 2" + kExitHint);
    EXPECT_EQ(service().count("send_approval"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Screens, PlanEncodingTest, ::testing::ValuesIn(planScreens()), screenName);

}  // namespace
}  // namespace plantest
