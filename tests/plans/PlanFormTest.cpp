// The payment form of the seven plan screens, driven as a member uses it.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PlanTest.h"
#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "tests/shell/ScreenChecks.h"

namespace plantest {
namespace {

// Each test of this fixture runs once for every entry of planScreens(). GetParam() supplies the
// screen's class name, titles, request type and option prefix, so whatever is written out
// literally in a test has to hold on all the plan screens alike.
class PlanFormTest : public PlanTest, public ::testing::WithParamInterface<PlanScreen> {
  protected:
    // Options are numbered from 1 while segments count from 0, so segment 1 goes out as option(2).
    std::string option(int n) const { return GetParam().optionPrefix + std::to_string(n); }
};

// The titles are read from the plan but the amounts are literals: the first two options of each
// plan have to cost 100.0 and 300.0 for this to pass.
TEST_P(PlanFormTest, ShowsTheOptionsAndTheAmountOfTheSelectedOne) {
    const PlanScreen& plan = GetParam();
    auto screen = open(plan);
    ASSERT_EQ(screen.screenName(), plan.className);
    auto options = screen.find<platform::SegmentedControl>(plan.optionSegment);
    // The segments' titles come joined by "|", and the whole text is compared, so a third segment
    // or a swapped order fails here too.
    EXPECT_EQ(options->displayText(),
              (*plan.options)[0].at("title") + "|" + (*plan.options)[1].at("title"));
    EXPECT_EQ(options->selectedSegmentIndex(), 0);
    EXPECT_EQ(screen.text("youShouldPay"), "You should pay 100.0 USDT!");

    screen.segment(plan.optionSegment, 1);
    EXPECT_EQ(screen.text("youShouldPay"), "You should pay 300.0 USDT!");
    // Going back to the first option shows that the amount follows the selection both ways, not
    // just at the first change.
    screen.segment(plan.optionSegment, 0);
    EXPECT_EQ(screen.text("youShouldPay"), "You should pay 100.0 USDT!");
    // Opening the form and switching options are local: no request of any type has reached the
    // service by now.
    EXPECT_EQ(service().requests().size(), 0u);
}

TEST_P(PlanFormTest, SendsTheSelectedOptionAndTheFieldsAsTypedWhileTheButtonSaysItIsBusy) {
    const PlanScreen& plan = GetParam();
    service().on(plan.reqType, accepted({{"message", "Your plan is on its way"}}));
    auto screen = open(plan);
    EXPECT_EQ(screen.text("btnIncrease"), plan.sendTitle);
    // The blanks around "tx 9" are deliberate: they must turn up again in the request body and in
    // the field afterwards, which shows that nothing trims them.
    screen.segment(plan.optionSegment, 1)
        .type("transactionIdTextField", " tx 9 ")
        .type("paymentApprovalTextField", "ap-9");
    {
        // The busy title lasts only until the reply is handled, so the reply is held back to give
        // the checks a steady state. The block has to end before settle(), which needs the reply
        // to come through.
        HeldReplies held(plan.reqType);
        screen.tap("btnIncrease");
        ASSERT_TRUE(held.waitUntilHeld());
        EXPECT_EQ(screen.text("btnIncrease"), plan.busyTitle);
        // The button stays enabled while busy, so it is not the control's state that keeps a
        // second tap from paying.
        EXPECT_TRUE(screen.find<platform::Control>("btnIncrease")->isEnabled());
        EXPECT_FALSE(screen.isShowing("toast"));
    }
    screen.settle();

    // Comparing the whole list checks the number of requests as well as the content. The payment
    // way was left on its first segment, hence "0".
    EXPECT_EQ(bodies(plan.reqType),
              std::vector<json>{planBody(plan, "t1", option(2), "0", " tx 9 ", "ap-9")});
    // The title after a reply is kept apart from sendTitle, the one shown before the first
    // payment.
    EXPECT_EQ(screen.text("btnIncrease"), plan.repliedTitle);
    EXPECT_EQ(screen.text("toast"), "Your plan is on its way");
    // The screen stays as it was, and the other button keeps its title.
    EXPECT_EQ(screen.screenName(), plan.className);
    EXPECT_EQ(screen.text("transactionIdTextField"), " tx 9 ");
    EXPECT_EQ(screen.text(plan.informationButton), "Get payment information");
}

TEST_P(PlanFormTest, AnotherWaySendsTheFieldsWithoutChecks) {
    const PlanScreen& plan = GetParam();
    service().on(plan.reqType, accepted({{"message", ""}}));
    auto screen = open(plan);
    // Segment 1 of the payment way is sent as "1". Neither field is filled, and both go out as
    // empty strings; the untouched option selection gives option(1).
    screen.segment("paymentWaySegment", 1).tap("btnIncrease").settle();
    EXPECT_EQ(bodies(plan.reqType),
              std::vector<json>{planBody(plan, "t1", option(1), "1", "", "")});
    // An empty message is shown as it is.
    EXPECT_EQ(screen.text("toast"), "");
}

// This stays on the first payment way, where the checks apply. A single blank counts as filled, so
// the checks look for empty text only and the blank is sent as typed.
TEST_P(PlanFormTest, BlankFieldsPassTheChecks) {
    const PlanScreen& plan = GetParam();
    service().on(plan.reqType, accepted({{"message", "ok"}}));
    auto screen = open(plan);
    screen.type("transactionIdTextField", " ").type("paymentApprovalTextField", " ");
    screen.tap("btnIncrease").settle();
    EXPECT_EQ(bodies(plan.reqType),
              std::vector<json>{planBody(plan, "t1", option(1), "0", " ", " ")});
}

// Two quick taps pay once: while the payment is out a tap sends nothing, and the button pays
// again once the reply has been handled.
TEST_P(PlanFormTest, ATapWhileThePaymentIsOutSendsNothing) {
    const PlanScreen& plan = GetParam();
    service().on(plan.reqType, accepted({{"message", "m"}}));
    auto screen = open(plan);
    // The second payment way lets the empty fields through; on the first one the taps would end at
    // the transaction check and never send.
    screen.segment("paymentWaySegment", 1);
    {
        HeldReplies held(plan.reqType);
        // The second tap follows at once, possibly before the request has reached the service; the
        // one after the wait comes when it surely has. Both moments must be covered.
        screen.tap("btnIncrease").tap("btnIncrease");
        ASSERT_TRUE(held.waitUntilHeld());
        screen.tap("btnIncrease");
        EXPECT_EQ(screen.text("btnIncrease"), plan.busyTitle);
        EXPECT_FALSE(screen.isShowing("toast"));
    }
    screen.settle();
    // Counted after settling, so that a second request still on its way would be seen.
    EXPECT_EQ(service().count(plan.reqType), 1u);
    EXPECT_EQ(screen.text("btnIncrease"), plan.repliedTitle);

    screen.advance(5).tap("btnIncrease").settle();
    EXPECT_EQ(service().count(plan.reqType), 2u);
}

// Of the two elements in the refusal only the text reaches the toast, followed by a line feed; the
// digits "55" are read as a code and not shown.
TEST_P(PlanFormTest, ARefusalResetsTheTitleAndShowsTheServicesMessage) {
    const PlanScreen& plan = GetParam();
    service().on(plan.reqType, refused({"Plan not allowed", "55"}));
    auto screen = open(plan);
    screen.segment("paymentWaySegment", 1).tap("btnIncrease").settle();
    EXPECT_EQ(screen.text("btnIncrease"), plan.repliedTitle);
    EXPECT_EQ(screen.text("toast"), "Plan not allowed\n");
    EXPECT_EQ(screen.screenName(), plan.className);
}

TEST_P(PlanFormTest, TheBackButtonDismissesTheScreen) {
    auto screen = open(GetParam());
    screen.tap("btnBackClick");
    EXPECT_EQ(screen.screenName(), "ViewController");
}

// Other tests here select segment 1 and expect "0" from an untouched form, so they depend on both
// of these facts.
TEST_P(PlanFormTest, OffersAtLeastTwoPaymentWaysWithTheFirstSelected) {
    auto screen = open(GetParam());
    auto ways = screen.find<platform::SegmentedControl>("paymentWaySegment");
    EXPECT_GE(ways->numberOfSegments(), 2);
    EXPECT_EQ(ways->selectedSegmentIndex(), 0);
}

TEST_P(PlanFormTest, EachMessageIsANewFourLineToastAboveTheFootForFourSeconds) {
    auto screen = open(GetParam());
    // With empty fields on the first payment way each tap ends at the transaction check, so no
    // request is out to swallow the second tap and two toasts stand on the view at once.
    screen.tap("btnIncrease").tap("btnIncrease");

    auto root = screen.screenController()->view();
    EXPECT_EQ(shellcheck::toastsOn(*root), 2);
    auto toast = screen.find<platform::Label>("toast");
    const platform::Size size = root->frame().size;
    // The toast is 300 wide and centred, and its top lies 130 above the foot. Being 70 high, it
    // leaves 60 free below: on a view 400 by 800 it spans x 50 to 350 and y 670 to 740.
    EXPECT_EQ(toast->frame(), (platform::Rect{size.width / 2 - 150, size.height - 130, 300, 70}));
    EXPECT_EQ(toast->numberOfLines(), 4);
    EXPECT_EQ(toast->text(), GetParam().transactionCheck);
    screen.advance(std::chrono::milliseconds(4100));
    EXPECT_EQ(shellcheck::toastsOn(*root), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, PlanFormTest, ::testing::ValuesIn(planScreens()), screenName);

// ---------------------------------------------------------------------------
// The checks of the first payment way, in their order, and the free option.

struct FieldCheck {
    std::string name;
    std::string transaction;
    std::string approval;
    bool transactionFails;  // else the approval check fails
};

// Every screen meets every row of field contents.
class PlanCheckTest : public PlanTest,
                      public ::testing::WithParamInterface<std::tuple<PlanScreen, FieldCheck>> {};

// The transaction is checked before the approval: with both empty, the transaction's message is
// the one shown.
TEST_P(PlanCheckTest, TheFirstFailedCheckShowsItsToastAndNothingIsSent) {
    const auto& [plan, check] = GetParam();
    auto screen = open(plan);
    screen.type("transactionIdTextField", check.transaction)
        .type("paymentApprovalTextField", check.approval)
        .tap("btnIncrease")
        .settle();
    EXPECT_EQ(screen.text("toast"),
              check.transactionFails ? plan.transactionCheck : plan.approvalCheck);
    // A failed check comes before the busy state, so the title never leaves its first value.
    EXPECT_EQ(screen.text("btnIncrease"), plan.sendTitle);
    EXPECT_EQ(service().count(plan.reqType), 0u);
}

// The names say which field is filled: OnlyTransaction has "tx" and therefore fails at the
// approval.
INSTANTIATE_TEST_SUITE_P(
    Screens, PlanCheckTest,
    ::testing::Combine(::testing::ValuesIn(planScreens()),
                       ::testing::Values(FieldCheck{"BothEmpty", "", "", true},
                                         FieldCheck{"OnlyApproval", "", "ap", true},
                                         FieldCheck{"OnlyTransaction", "tx", "", false})),
    ScreenAndCaseName());

struct CostCase {
    std::string name;
    std::string cost;
    // Says only how the text reads as a number; whether the checks are skipped also depends on the
    // plan's freeOptionSkipsChecks.
    bool readsAsZero;
};

class PlanCostTest : public PlanTest,
                     public ::testing::WithParamInterface<std::tuple<PlanScreen, CostCase>> {};

TEST_P(PlanCostTest, OnlyTheActivationFormsSpareTheChecksForAFreeOption) {
    // The plan is const here, but its options are reached through a pointer, so the cost can be
    // replaced. That has to happen before open() for the form to show it.
    const auto& [plan, cost] = GetParam();
    (*plan.options)[0]["cost"] = cost.cost;
    service().on(plan.reqType, accepted({{"message", "m"}}));
    auto screen = open(plan);
    // The cost is shown as the text it came as, not as a parsed number: "-0" stays "-0" and "0e5"
    // stays "0e5".
    EXPECT_EQ(screen.text("youShouldPay"), "You should pay " + cost.cost + " USDT!");
    screen.tap("btnIncrease").settle();

    // Both conditions are needed. With cost "0e5", a plan that skips the checks sends its first
    // option with empty fields; any other plan stops at the transaction check, as does "100.0" on
    // every plan.
    if (plan.freeOptionSkipsChecks && cost.readsAsZero) {
        EXPECT_EQ(bodies(plan.reqType),
                  std::vector<json>{planBody(plan, "t1", plan.optionPrefix + "1", "0", "", "")});
    } else {
        EXPECT_EQ(service().count(plan.reqType), 0u);
        EXPECT_EQ(screen.text("toast"), plan.transactionCheck);
    }
}

// The whole text has to be a number equal to zero. A leading blank, trailing words or trailing
// bytes outside ASCII make it count as not free, and so do an empty text and letters.
INSTANTIATE_TEST_SUITE_P(
    Screens, PlanCostTest,
    ::testing::Combine(
        ::testing::ValuesIn(planScreens()),
        ::testing::Values(CostCase{"PointZero", "0.0", true}, CostCase{"Zero", "0", true},
                          CostCase{"MinusZero", "-0", true}, CostCase{"Exponent", "0e5", true},
                          CostCase{"Hundred", "100.0", false}, CostCase{"Empty", "", false},
                          CostCase{"Letters", "abc", false}, CostCase{"LeadingBlank", " 0", false},
                          CostCase{"TrailingText", "0 USDT", false},
                          CostCase{"NotAscii", "0\xc2\xa0", false})),
    ScreenAndCaseName());

}  // namespace
}  // namespace plantest
