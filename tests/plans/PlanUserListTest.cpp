// The hand-assignment lists of the two activation screens and the binary plan setting screen,
// and the lists that arrive incomplete.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PlanTest.h"
#include "app/shell/SaveData.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"

namespace plantest {
namespace {

class PlanUserListTest : public PlanTest, public ::testing::WithParamInterface<PlanScreen> {
  protected:
    // Row i's hand segment, as the member addresses it.
    std::string handOf(int row) const {
        // For row 2 of the binary screen this gives "tableView/2/segmentHand". The outlet's name
        // differs by screen, so paths are built here and not in the cases.
        return "tableView/" + std::to_string(row) + "/" + GetParam().handSegment;
    }
    // Segment n stands for hand firstHand + n: on ActivateRight, where firstHand is 5, hand(0) is
    // "5" and hand(1) is "6".
    std::string hand(int offset) const { return std::to_string(GetParam().firstHand + offset); }
    // Sends the plan request on the second way, which needs no fields.
    static void send(support::ScreenDriver& screen) {
        screen.segment("paymentWaySegment", 1).tap("btnIncrease").settle();
    }
    // Reads the latest request, so it needs at least one to have been sent; a case that sends
    // twice sees the second.
    json sentUsers() const { return bodies(GetParam().reqType).back()["user"]; }
};

TEST_P(PlanUserListTest, ShowsEveryMemberWithTheHandTheyCameWith) {
    const PlanScreen& plan = GetParam();
    auto screen = open(plan);
    auto table = screen.find<platform::TableView>("tableView");
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_GE(table->indexPathsForVisibleRows().size(), 3u);
    const auto& users = *plan.users;
    for (int row = 0; row < 3; ++row) {
        // A row's text is its label alone.
        EXPECT_EQ(screen.text("tableView/" + std::to_string(row) + "/" +
                              (plan.handSegment == "segmentHandRight" ? "labelUserHandRight"
                                                                      : "labelSubHand")),
                  "Set " + users[row].at("id") + " (" + users[row].at("name") + ") in Hand");
        auto segment = screen.find<platform::SegmentedControl>(handOf(row));
        EXPECT_EQ(segment->numberOfSegments(), 2);
        // The seeded hand is the screen's firstHand, so the offset is 0 and segment 0 is selected.
        EXPECT_EQ(segment->selectedSegmentIndex(), 0) << "row " << row;
    }
    EXPECT_NE(screen.dump().find("  row 1 \"Set " + users[1].at("id") + " (Bo) in Hand\""),
              std::string::npos)
        << screen.dump();
}

TEST_P(PlanUserListTest, AnUnchangedListGoesWithTheHandsItCameWith) {
    service().on(GetParam().reqType, accepted({{"message", "m"}}));
    auto screen = open(GetParam());
    send(screen);
    // planBody() reads SaveData after the send, so a list altered in place would match itself. The
    // check against hand(0) compares with a value computed from the screen's table instead.
    EXPECT_EQ(sentUsers(), planBody(GetParam(), "t1", "", "", "", "")["user"]);
    EXPECT_EQ(sentUsers()[0]["hand"], hand(0));
}

TEST_P(PlanUserListTest, ASegmentWritesOnlyItsOwnRowsHand) {
    service().on(GetParam().reqType, accepted({{"message", "m"}}));
    auto screen = open(GetParam());
    // On ActivateLeft this turns the hands "3", "3", "3" into "3", "3", "4".
    screen.segment(handOf(2), 1);
    send(screen);
    EXPECT_EQ(sentUsers(),
              planBody(GetParam(), "t1", "", "", "", "", {hand(0), hand(0), hand(1)})["user"]);

    // Row 2 goes back and row 0 changes without reopening the screen: each choice overwrites its
    // own row's hand, and an earlier choice is not kept beside it.
    screen.segment(handOf(2), 0).segment(handOf(0), 1);
    send(screen);
    EXPECT_EQ(sentUsers(),
              planBody(GetParam(), "t1", "", "", "", "", {hand(1), hand(0), hand(0)})["user"]);
}

TEST_P(PlanUserListTest, AReusedRowShowsItsOwnRowsHand) {
    const PlanScreen& plan = GetParam();
    RowList many;
    // Twelve rows, so that scrolling to the end has to take cells from the first ones; the list is
    // put in place before the screen opens.
    for (int i = 0; i < 12; ++i)
        many.push_back({{"id", "M" + std::to_string(i)},
                        {"name", "Member " + std::to_string(i)},
                        {"hand", hand(0)}});
    *plan.users = many;
    service().on(plan.reqType, accepted({{"message", "m"}}));
    auto screen = open(plan);
    // The first two rows leave segment 0 so that a cell taken over by a later row would show a
    // leftover 1 if its segment were not set anew.
    screen.segment(handOf(0), 1).segment(handOf(1), 1);

    auto table = screen.find<platform::TableView>("tableView");
    const auto firstCells = table->visibleCells();

    // Scrolling down hands the first rows' cells to later rows.
    screen.scroll("tableView", 11);
    bool reused = false;
    for (const auto& cell : table->visibleCells())
        reused =
            reused || std::find(firstCells.begin(), firstCells.end(), cell) != firstCells.end();
    // Without a reused cell the checks that follow would pass and prove nothing, so the case stops
    // here.
    ASSERT_TRUE(reused);
    // Counts on rows 0 and 1 having scrolled out of view, as they are the ones at segment 1.
    for (const auto& path : table->indexPathsForVisibleRows())
        EXPECT_EQ(screen.find<platform::SegmentedControl>(handOf(path.row))->selectedSegmentIndex(),
                  0)
            << "row " << path.row;
    screen.segment(handOf(11), 1);

    screen.scroll("tableView", 0);
    EXPECT_EQ(screen.find<platform::SegmentedControl>(handOf(0))->selectedSegmentIndex(), 1);
    EXPECT_EQ(screen.find<platform::SegmentedControl>(handOf(1))->selectedSegmentIndex(), 1);
    EXPECT_EQ(screen.find<platform::SegmentedControl>(handOf(2))->selectedSegmentIndex(), 0);

    send(screen);
    const json users = sentUsers();
    ASSERT_EQ(users.size(), 12u);
    // Rows 0 and 1 were chosen before the scroll and row 11 after it; the other nine keep hand(0).
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(users[i]["hand"], hand(i == 0 || i == 1 || i == 11 ? 1 : 0)) << "row " << i;
}

TEST_P(PlanUserListTest, AHandOutsideTheRowsSegmentsSelectsNone) {
    const PlanScreen& plan = GetParam();
    *plan.users = {{{"id", "a"}, {"name", "A"}, {"hand", hand(1)}},
                   {{"id", "b"}, {"name", "B"}, {"hand", hand(2)}},
                   {{"id", "c"}, {"name", "C"}, {"hand", "x"}},
                   {{"id", "d"}, {"name", "D"}, {"hand", "-1"}}};
    service().on(plan.reqType, accepted({{"message", "m"}}));
    auto screen = open(plan);
    // The offset from firstHand picks the segment. On SetBinary hand(1) is "2", offset 1, the
    // second segment; hand(2) is "3", offset 2, past the last of two. Text that is no number and a
    // negative number select none either.
    EXPECT_EQ(screen.find<platform::SegmentedControl>(handOf(0))->selectedSegmentIndex(), 1);
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(screen.find<platform::SegmentedControl>(handOf(row))->selectedSegmentIndex(),
                  platform::SegmentedControl::noSegment)
            << "row " << row;
    // Rows go as they stand until the member chooses.
    send(screen);
    EXPECT_EQ(sentUsers(), planBody(plan, "t1", "", "", "", "")["user"]);
}

TEST_P(PlanUserListTest, AnEmptyListShowsNoRowsAndSendsAnEmptyList) {
    *GetParam().users = RowList{};
    service().on(GetParam().reqType, accepted({{"message", "m"}}));
    auto screen = open(GetParam());
    EXPECT_EQ(screen.find<platform::TableView>("tableView")->numberOfRowsInSection(0), 0);
    send(screen);
    // An empty list goes out as [], not as null and not as a missing key.
    EXPECT_EQ(sentUsers(), json::array());
}

TEST_P(PlanUserListTest, RowsWithoutTheirKeysShowEmptyTextsAndGoAsTheyStand) {
    const PlanScreen& plan = GetParam();
    *plan.users = {{{"hand", hand(0)}}, {{"id", "7"}}, {}};
    service().on(plan.reqType, accepted({{"message", "m"}}));
    auto screen = open(plan);
    // Two spaces: one stands before the missing id and one after it. The name's brackets stay as
    // well.
    EXPECT_NE(screen.dump().find("  row 0 \"Set  () in Hand\""), std::string::npos)
        << screen.dump();
    EXPECT_NE(screen.dump().find("  row 1 \"Set 7 () in Hand\""), std::string::npos);
    send(screen);
    EXPECT_EQ(sentUsers(), json::array({{{"hand", hand(0)}}, {{"id", "7"}}, json::object()}));

    // Row 2 has no keys at all, and choosing a segment adds "hand" to it without inventing an id
    // or a name.
    screen.segment(handOf(2), 1);
    send(screen);
    EXPECT_EQ(sentUsers()[2], json({{"hand", hand(1)}}));
}

// Only the screens with a user list, because the cases dereference plan.users.
INSTANTIATE_TEST_SUITE_P(Screens, PlanUserListTest, ::testing::ValuesIn(handScreens()), screenName);

// The right-hand list's segments are "Left of right" (5) and "Right of right" (6).
TEST_F(PlanTest, TheRightHandListWritesTheRightHandsPositions) {
    // Taken by position, so the name is asserted first; a reordered table would otherwise test
    // another screen.
    const PlanScreen right = handScreens()[1];
    ASSERT_EQ(right.name, "ActivateRight");
    service().on(right.reqType, accepted({{"message", "m"}}));
    auto screen = open(right);
    EXPECT_EQ(
        screen.find<platform::SegmentedControl>("tableView/0/segmentHandRight")->displayText(),
        "Left of right|Right of right");
    screen.segment("tableView/0/segmentHandRight", 1).segment("paymentWaySegment", 1);
    screen.tap("btnIncrease").settle();
    EXPECT_EQ(bodies(right.reqType).back()["user"][0]["hand"], "6");
}

// ---------------------------------------------------------------------------
// Option lists that arrive incomplete: never a crash.

class PlanIncompleteListTest : public PlanTest, public ::testing::WithParamInterface<PlanScreen> {};

TEST_P(PlanIncompleteListTest, NoOptionsReadAsOneEmptyOption) {
    const PlanScreen& plan = GetParam();
    *plan.options = RowList{};
    service().on(plan.reqType, accepted({{"message", "m"}}));
    auto screen = open(plan);
    auto options = screen.find<platform::SegmentedControl>(plan.optionSegment);
    // An empty list still yields one segment, with no title; its cost and its id read as empty
    // texts, hence the double space below and the plan "" in the request.
    EXPECT_EQ(options->numberOfSegments(), 1);
    EXPECT_EQ(options->titleForSegment(0), std::nullopt);
    EXPECT_EQ(screen.text("youShouldPay"), "You should pay  USDT!");
    screen.segment("paymentWaySegment", 1).tap("btnIncrease").settle();
    EXPECT_EQ(bodies(plan.reqType), std::vector<json>{planBody(plan, "t1", "", "1", "", "")});
}

TEST_P(PlanIncompleteListTest, AnOptionWithoutItsKeysGivesEmptyTexts) {
    const PlanScreen& plan = GetParam();
    *plan.options = {{{"title", "Only a title"}}, {{"id", "x2"}}};
    service().on(plan.reqType, accepted({{"message", "m"}}));
    auto screen = open(plan);
    auto options = screen.find<platform::SegmentedControl>(plan.optionSegment);
    EXPECT_EQ(options->titleForSegment(0), "Only a title");
    EXPECT_EQ(options->titleForSegment(1), std::nullopt);
    EXPECT_EQ(screen.text("youShouldPay"), "You should pay  USDT!");
    // Two requests, one per option: the first has a title but no id and sends plan "", the second
    // has an id but no title and sends "x2".
    screen.segment("paymentWaySegment", 1).tap("btnIncrease").settle();
    screen.segment(plan.optionSegment, 1).tap("btnIncrease").settle();
    EXPECT_EQ(bodies(plan.reqType), (std::vector<json>{planBody(plan, "t1", "", "1", "", ""),
                                                       planBody(plan, "t1", "x2", "1", "", "")}));
}

TEST_P(PlanIncompleteListTest, ListsNeverFilledByTheProfileOpenAndSend) {
    const PlanScreen& plan = GetParam();
    // Undoes the lists SetUp() seeded. The stored settings are separate and keep the token "t1"
    // and the id "77", which is why both still appear in the body.
    SaveData::resetForTesting();
    service().on(plan.reqType, accepted({{"message", "m"}}));
    auto screen = open(plan);
    EXPECT_EQ(screen.text("youShouldPay"), "You should pay  USDT!");
    screen.segment("paymentWaySegment", 1).tap("btnIncrease").settle();
    json expected = {
        {"req_type", plan.reqType}, {"token", "t1"}, {"id", "77"}, {"plan", ""}, {"way", "1"},
        {"transaction", ""},        {"approval", ""}};
    // A list never filled sends one row without keys, whereas a list that arrived empty sends no
    // rows, as AnEmptyListShowsNoRowsAndSendsAnEmptyList shows.
    if (plan.users) expected["user"] = json::array({json::object()});
    EXPECT_EQ(bodies(plan.reqType), std::vector<json>{expected});
}

INSTANTIATE_TEST_SUITE_P(Screens, PlanIncompleteListTest, ::testing::ValuesIn(planScreens()),
                         screenName);

}  // namespace
}  // namespace plantest
