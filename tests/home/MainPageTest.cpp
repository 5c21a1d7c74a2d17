// The main page, driven through its outlets against the double: its requests, busy state,
// cards, referral link, tables, popups and the reply ladder.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HomeTest.h"
#include "app/home/MainPageViewController.h"
#include "app/shell/Functions.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"

using support::Reply;
using support::service;

namespace hometest {
namespace {

// The costs are doubles and the counts ints, so the JSON holds 100 as a floating-point number and
// 3 as a whole one, the types in which the two kinds of key are read.
json costRow(const std::string& source, double left, int leftCount, double right, int rightCount) {
    return {{"source", source},
            {"left_cost", left},
            {"left_count", leftCount},
            {"right_cost", right},
            {"right_count", rightCount}};
}

// A binary-plan member with two total rows, one weekly row and two profit rows.
json binaryDashboard() {
    // The counts match their tables, which makes the page's table 8 rows long: three titles plus 2
    // total, 1 weekly and 2 profit rows. The tests below address rows by that layout. The weekly
    // costs 0.1 and 0.2 add up to 0.30000000000000004 in doubles, so their sum also tests the
    // rounding. "Week\\n9" sends a backslash and an n, not a line break.
    return {{"name", "Ann"},
            {"type", "2"},
            {"wallet", "120 USDT"},
            {"invite", 7},
            {"have_message", "0"},
            {"left_hand", "1"},
            {"right_hand", "0"},
            {"binary_total_count", 2},
            {"binary_total_table", {costRow("A", 100, 3, 50, 2), costRow("B", 12.5, 1, 0.25, 1)}},
            {"binary_weekly_count", 1},
            {"binary_weekly_table", {costRow("W", 0.1, 1, 0.2, 1)}},
            {"binary_profit_count", 2},
            {"binary_profit_table",
             {{{"date", "20200314153045"}, {"amount", "5 USDT"}, {"detail", "Week\\n9"}},
              {{"date", "20200307"}, {"amount", "4 USDT"}, {"detail", "Week 8"}}}}};
}

// A normal-plan member with three statistic rows.
json normalDashboard() {
    // The values are derived from the level, so a row shown in the wrong place is noticed: level 2
    // has the count 4, the profit "20 USDT" and a today_count of 1.
    json rows = json::array();
    for (int level = 1; level <= 3; ++level)
        rows.push_back({{"level", level},
                        {"count", level * 2},
                        {"profit", std::to_string(level * 10) + " USDT"},
                        {"today_count", level - 1},
                        {"today_profit", "1 USDT"}});
    return {{"name", "Bob"},
            {"type", "1"},
            {"wallet", "9 USDT"},
            {"invite", 3},
            {"normal_statistic_count", 3},
            {"normal_statistic_table", rows}};
}

class MainPageTest : public HomeTest {
  protected:
    // The stored id and token go into each dashboard request, and the id into the referral link as
    // well. The binary member is the default reply; a test replaces it with another call to on()
    // before it shows the page.
    void SetUp() override {
        HomeTest::SetUp();
        StoredSettings::write("42", StoredSettings::userId);
        StoredSettings::write("tok", StoredSettings::token);
        service().on("dashboard", accepted(binaryDashboard()));
    }

    // A fresh main page answered with `dashboard`.
    support::ScreenDriver& open(const json& dashboard) {
        // The reply has to be in place before showTabs, because showing the page sends its
        // requests at once.
        service().on("dashboard", accepted(dashboard));
        return showTabs();
    }

    std::shared_ptr<platform::Button> button(const std::string& path) {
        return screen().find<platform::Button>(path);
    }
    // Reads the third card, index 2. The tests tap btnAffiliate first to bring that card into
    // view.
    std::string link() { return screen().text("collectionView/2/textfiledAffiliate"); }

    // Taken from the app, so the expected links name only the path and follow whatever base the
    // build uses.
    const std::string base = Functions::baseUrl();
};

// ---------------------------------------------------------------------------
// Requests and the busy state

TEST_F(MainPageTest, FirstDisplaySendsTwoDashboardRequestsAndEachAppearanceOneMore) {
    showTabs();
    EXPECT_EQ(screen().screenName(), "MainTabBarController");
    EXPECT_TRUE(screen().topController<platform::ViewController>());
    auto sent = bodies("dashboard");
    // Ends the test if the number is off, before the bodies are compared. The first display alone
    // accounts for both requests.
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& body : sent)
        EXPECT_EQ(body, json({{"req_type", "dashboard"}, {"token", "tok"}, {"id", "42"}}));
    // The profits tab loads only when chosen.
    EXPECT_EQ(service().count("profit"), 0u);

    service().on("profit", accepted());
    screen().tab(1).settle();
    // Choosing the profits tab sends no dashboard request; the third one comes only with the
    // return to the first tab.
    EXPECT_EQ(service().count("dashboard"), 2u);
    screen().tab(0).settle();
    EXPECT_EQ(service().count("dashboard"), 3u);
}

TEST_F(MainPageTest, IsBusyUntilAGoodReplyArrives) {
    // Must exist before the page is shown, or the first requests would be answered straight away.
    // The page is built by hand here because showTabs waits for those answers.
    HeldReplies held("dashboard");
    driver.emplace(support::ScreenDriver::show(
        platform::Storyboard::instantiate("MainPageStoryboard", "mainTabBar")));
    ASSERT_TRUE(held.waitUntilHeld(2));
    // Lets the work that needs no reply finish, so the checks below see the page as it stands
    // while waiting and not half laid out.
    screen().runUntilIdle();
    EXPECT_TRUE(screen().isShowing("spinner"));
    EXPECT_FALSE(screen().isShowing("tableView"));
    EXPECT_EQ(screen().text("collectionView/0/labelAmount"), "Loading...");
    held.release();
    screen().settle();
    EXPECT_FALSE(screen().isShowing("spinner"));
    EXPECT_TRUE(screen().isShowing("tableView"));
    EXPECT_EQ(screen().text("collectionView/0/labelAmount"), "120 USDT");
}

TEST_F(MainPageTest, AGoodReplyStoresTheMembersNameAndType) {
    open(binaryDashboard());
    EXPECT_EQ(StoredSettings::read(StoredSettings::userName), "Ann");
    EXPECT_EQ(StoredSettings::read(StoredSettings::userType), "2");
}

TEST_F(MainPageTest, ARefusedReplyStoresNothingAndStaysBusy) {
    // An old name is stored first, so the check can tell a name that was kept from one that was
    // never written. The type is left unset and must still read as empty.
    StoredSettings::write("Old", StoredSettings::userName);
    // The refusal carries a name and a type all the same, which must not reach the settings. In
    // result the text "Not now" becomes the toast and the last element, "77", is the code.
    service().on(
        "dashboard",
        Reply::json(
            {{"ok", "false"}, {"name", "Ann"}, {"type", "1"}, {"result", {"Not now", "77"}}}));
    showTabs();
    EXPECT_EQ(StoredSettings::read(StoredSettings::userName), "Old");
    EXPECT_EQ(StoredSettings::read(StoredSettings::userType), "");
    EXPECT_EQ(screen().text("toast"), "Not now\n");
    EXPECT_TRUE(screen().isShowing("spinner"));
    EXPECT_FALSE(screen().isShowing("tableView"));
    // The invite card has to be scrolled into view before its label is read. Its placeholder must
    // still be there, as a refusal delivers no values to show.
    screen().tap("btnInvite").settle();
    EXPECT_EQ(screen().text("collectionView/1/labelUserCount"), "Loading...");
}

TEST_F(MainPageTest, ShowsEachValueAsItsTypeWasRead) {
    json dashboard = binaryDashboard();
    dashboard["wallet"] = 12.5;  // a number where text is expected
    dashboard["invite"] = 7.0;
    open(dashboard);
    // The label is empty and no longer "Loading...": the reply was accepted, and only the wallet
    // in it was unreadable.
    EXPECT_EQ(screen().text("collectionView/0/labelAmount"), "");
    screen().tap("btnInvite").settle();
    EXPECT_EQ(screen().text("collectionView/1/labelUserCount"), "7");
}

TEST_F(MainPageTest, TheMessageIconFollowsHaveMessage) {
    // Of the three values only "1" gives the marked icon; an empty text counts like "0". Each
    // round opens a fresh page, so no icon is left over from the round before.
    for (const auto& [flag, icon] : std::vector<std::pair<std::string, std::string>>{
             {"1", "message_icon_r"}, {"0", "message_icon"}, {"", "message_icon"}}) {
        json dashboard = binaryDashboard();
        dashboard["have_message"] = flag;
        open(dashboard);
        auto image = button("btnMessage")->currentImage();
        // The image is dereferenced on the next line, so a button without one has to end the test
        // here.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->name(), icon) << "have_message " << flag;
    }
}

// ---------------------------------------------------------------------------
// Cards

TEST_F(MainPageTest, CardButtonsScrollAndMarkTheirCardAndAppearanceMarksTheWalletAgain) {
    open(binaryDashboard());
    // The wallet is marked before any tap, which is the state an appearance is expected to bring
    // back below.
    EXPECT_EQ(cardMark("btnWallet"), "circle");
    EXPECT_EQ(cardMark("btnInvite"), "nil");
    screen().tap("btnAffiliate").settle();
    EXPECT_EQ(cardMark("btnWallet"), "nil");
    EXPECT_EQ(cardMark("btnInvite"), "nil");
    EXPECT_EQ(cardMark("btnAffiliate"), "circle");
    auto cards = screen().find<platform::CollectionView>("collectionView");
    // The offset must equal the left edge of card 2 exactly, so the card is scrolled fully into
    // place and not just into sight.
    EXPECT_EQ(cards->contentOffset().x, cards->rectForItemAt(2).origin.x);

    service().on("profit", accepted());
    screen().tab(1).settle().tab(0).settle();
    // From here on the mark and the card in view differ: the appearance sets the mark to the
    // wallet without moving the collection view.
    EXPECT_EQ(cardMark("btnWallet"), "circle");
    EXPECT_EQ(cardMark("btnAffiliate"), "nil");
    // The cards stay where they were.
    EXPECT_EQ(cards->contentOffset().x, cards->rectForItemAt(2).origin.x);
}

TEST_F(MainPageTest, EachCardHasOneGradientAsWideAsTheScreen) {
    open(binaryDashboard());
    service().on("profit", accepted());
    screen().tab(1).settle().tab(0).settle();  // the cards configured again
    auto holder = screen().view("collectionView/0/viewHolder");
    // Counts over the whole list of sublayers, since configuring a card a second time must not
    // stack a second gradient on the first.
    int gradients = 0;
    for (const auto& layer : holder->layer()->sublayers())
        if (auto gradient = std::dynamic_pointer_cast<platform::GradientLayer>(layer)) {
            ++gradients;
            EXPECT_EQ(gradient->colors().front(), platform::Color::fromRgb(153, 41, 234));
            EXPECT_EQ(gradient->endPoint(), (platform::Point{1, 1}));
        }
    EXPECT_EQ(gradients, 1);
    // The rounded corners are expected on the first sublayer, and the holder must span the full
    // width of 375 so that the gradient leaves no gap at the side.
    EXPECT_EQ(holder->layer()->sublayers().front()->cornerRadius(), 5);
    EXPECT_EQ(holder->frame().size.width, 375);
}

struct LinkCase {
    std::string name;
    std::string type;
    // "1" marks the hand as filled; "0" and an empty text both leave it free.
    std::string leftHand;
    std::string rightHand;
    // The segment titles joined with "|", in the order shown.
    std::string segments;  // "" when the control is hidden
    // The path behind the base for the segment selected at first.
    std::string firstLink;
    // The index of the segment to choose next. Not read when segments is empty, as the test
    // returns before that.
    int chosen;
    std::string chosenLink;
};

class ReferralLinkTest : public MainPageTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ReferralLinkTest, FollowsTheMembersTypeAndChosenHand) {
    // The three keys replace those of the binary member, so that its other values stay the same in
    // each case.
    json dashboard = binaryDashboard();
    dashboard["type"] = GetParam().type;
    dashboard["left_hand"] = GetParam().leftHand;
    dashboard["right_hand"] = GetParam().rightHand;
    open(dashboard);
    screen().tap("btnAffiliate").settle();
    EXPECT_EQ(link(), base + GetParam().firstLink);
    if (GetParam().segments.empty()) {
        EXPECT_FALSE(screen().isShowing("collectionView/2/segmentAffiliate"));
        // The normal plan has no segments to choose from, so the rest of the test does not apply
        // to it. Its copy button has a test of its own below.
        return;
    }
    auto segment = screen().find<platform::SegmentedControl>("collectionView/2/segmentAffiliate");
    EXPECT_EQ(segment->displayText(), GetParam().segments);
    EXPECT_EQ(segment->selectedSegmentIndex(), 0);
    // Picks another segment than the one shown first, so the link has to be rebuilt from the
    // choice.
    screen().segment("collectionView/2/segmentAffiliate", GetParam().chosen);
    EXPECT_EQ(link(), base + GetParam().chosenLink);
    // The copy must take the chosen link. A link kept from when the card was first configured
    // would fail here.
    screen().tap("collectionView/2/btnCopy");
    EXPECT_EQ(platform::Pasteboard::general().string(), base + GetParam().chosenLink);
}

// A free hand offers itself, Left as 1 and Right as 2. A filled hand is replaced by the two places
// under it: 3 and 4 under the left, 5 and 6 under the right. With only the right filled the
// segments stand for 1, 5 and 6, so index 2 gives "/register/42/6/". The type "1" hides the
// segments and adds no position, while an empty type behaves like the binary plan.
INSTANTIATE_TEST_SUITE_P(
    Members, ReferralLinkTest,
    ::testing::Values(LinkCase{"NormalPlan", "1", "1", "1", "", "/register/42/", 0, ""},
                      LinkCase{"NoHandFilled", "2", "0", "", "Left|Right", "/register/42/1/", 1,
                               "/register/42/2/"},
                      LinkCase{"LeftFilled", "2", "1", "0", "Left of left|Right of left|Right",
                               "/register/42/3/", 1, "/register/42/4/"},
                      LinkCase{"RightFilled", "2", "0", "1", "Left|Left of right|Right of right",
                               "/register/42/1/", 2, "/register/42/6/"},
                      LinkCase{"BothFilled", "", "1", "1",
                               "Left of left|Right of left|Left of right|Right of right",
                               "/register/42/3/", 2, "/register/42/5/"}),
    ByName());

TEST_F(MainPageTest, CopyPutsTheNormalPlanLinkOnThePasteboard) {
    // ReferralLinkTest returns before copying for a normal-plan member, so the copied link without
    // a position is checked here.
    json dashboard = normalDashboard();
    open(dashboard);
    screen().tap("btnAffiliate").settle().tap("collectionView/2/btnCopy");
    EXPECT_EQ(platform::Pasteboard::general().string(), base + "/register/42/");
}

TEST_F(MainPageTest, WithoutAStoredIdTheLinkGoesStraightToThePosition) {
    // An empty id leaves its place in the path empty, which gives the two slashes in
    // "/register//1/". With left_hand set to "0" as well, the first position offered is 1.
    StoredSettings::write("", StoredSettings::userId);
    json dashboard = binaryDashboard();
    dashboard["left_hand"] = "0";
    open(dashboard);
    screen().tap("btnAffiliate").settle();
    EXPECT_EQ(link(), base + "/register//1/");
}

TEST_F(MainPageTest, TheSegmentsShowAgainWhenTheMemberLeavesTheNormalPlan) {
    // Starts with the hidden control, so the same card is configured twice. The second time has to
    // show the control explicitly, because a view hidden earlier stays hidden.
    open(normalDashboard());
    screen().tap("btnAffiliate").settle();
    EXPECT_FALSE(screen().isShowing("collectionView/2/segmentAffiliate"));

    service().on("dashboard", accepted(binaryDashboard()));
    service().on("profit", accepted());
    screen().tab(1).settle().tab(0).settle();
    EXPECT_TRUE(screen().isShowing("collectionView/2/segmentAffiliate"));
    // The binary member's left hand is filled, so the first position is 3 and not 1.
    EXPECT_EQ(link(), base + "/register/42/3/");
}

TEST_F(MainPageTest, TheWalletCardOpensTheWalletScreensAndTheInviteCardTheSubList) {
    open(binaryDashboard());
    screen().tap("collectionView/0/btnLeft").settle();
    EXPECT_EQ(screen().screenName(), "WithdrawalViewController");
    screen().tap("btnBackClick").settle();
    screen().tap("collectionView/0/btnRight").settle();
    EXPECT_EQ(screen().screenName(), "SendViewController");
    screen().tap("btnBackClick").settle();
    EXPECT_EQ(screen().screenName(), "MainTabBarController");

    // Taken after the wallet screens have closed, so that only requests sent on behalf of the sub
    // list would change the number.
    const auto before = service().requests().size();
    screen().tap("btnInvite").settle().tap("collectionView/1/btnDetail").settle();
    EXPECT_EQ(screen().screenName(), "SubViewController");
    auto table = screen().find<platform::TableView>("tableView");
    EXPECT_EQ(table->numberOfRowsInSection(0), 8);
    for (int row = 0; row < 8; ++row) {
        // Each row is scrolled into view first, so that its cell has been laid out when the holder
        // is looked up.
        screen().scroll("tableView", row);
        EXPECT_EQ(screen()
                      .view("tableView/" + std::to_string(row) + "/viewHolder")
                      ->layer()
                      ->cornerRadius(),
                  5);
    }
    EXPECT_EQ(service().requests().size(), before);  // the list asks for nothing
    screen().tap("btnBackClick").settle();
    EXPECT_EQ(screen().screenName(), "MainTabBarController");
}

// ---------------------------------------------------------------------------
// Tables

TEST_F(MainPageTest, TheBinaryPlanShowsTotalWeeklyAndLastProfit) {
    open(binaryDashboard());
    auto table = screen().find<platform::TableView>("tableView");
    // Three titles plus 2 + 1 + 2 entries. The titles are rows 0, 3 and 5, and the checks below
    // count on these positions.
    ASSERT_EQ(table->numberOfRowsInSection(0), 8);
    const std::vector<std::string> titles = {"Total", "Weekly", "Last Profit"};
    EXPECT_EQ(screen().text("tableView/0/titleTable"), "Total");
    EXPECT_EQ(screen().text("tableView/1/btnTitle1"), "Source");
    EXPECT_EQ(screen().text("tableView/1/btnDetail1"), "A");
    EXPECT_EQ(screen().text("tableView/1/btnTitle2"), "Total Register Cost");
    // The sum of both sides with the unit added: 100 + 50 gives "150.0 USDT" and 12.5 + 0.25 gives
    // "12.75 USDT". The weekly 0.1 + 0.2 must come out as "0.3 USDT", without the digits of the
    // binary fraction.
    EXPECT_EQ(screen().text("tableView/1/btnDetail2"), "150.0 USDT");
    EXPECT_EQ(screen().text("tableView/2/btnDetail2"), "12.75 USDT");
    EXPECT_EQ(screen().text("tableView/3/titleTable"), "Weekly");
    EXPECT_EQ(screen().text("tableView/4/btnDetail2"), "0.3 USDT");
    EXPECT_EQ(screen().text("tableView/5/titleTable"), "Last Profit");
    EXPECT_EQ(screen().text("tableView/6/btnTitle1"), "Amount");
    EXPECT_EQ(screen().text("tableView/6/btnDetail1"), "5 USDT");
    EXPECT_EQ(screen().text("tableView/6/btnTitle2"), "Date and Time");
    EXPECT_EQ(screen().text("tableView/6/btnDetail2"), "2020-03-14 15:30:45");
    // The last row is scrolled into view before it is read. Its date came without a time, so the
    // day 07 stands in for hour, minute and second.
    screen().scroll("tableView", 7);
    EXPECT_EQ(screen().text("tableView/7/btnDetail2"), "2020-03-07 07:07:07");

    // Each data row's six buttons carry the index of its entry in its own list.
    for (const auto& [row, tag] :
         std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {4, 0}, {6, 0}, {7, 1}})
        for (const char* name :
             {"btnMore", "btnPurpleIcon", "btnDetail2", "btnDetail1", "btnTitle2", "btnTitle1"})
            EXPECT_EQ(screen().view("tableView/" + std::to_string(row) + "/" + name)->tag(), tag)
                << "row " << row << " " << name;
}

TEST_F(MainPageTest, TheNormalPlanShowsItsStatistics) {
    open(normalDashboard());
    auto table = screen().find<platform::TableView>("tableView");
    // One title and three levels, so level n is in row n.
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(screen().text("tableView/0/titleTable"), "Statistic");
    for (int row = 1; row <= 3; ++row) {
        const std::string at = "tableView/" + std::to_string(row) + "/";
        // A statistic row uses the icon button for its level: the number as its title and no
        // image.
        EXPECT_EQ(screen().text(at + "btnPurpleIcon"), std::to_string(row));
        EXPECT_FALSE(button(at + "btnPurpleIcon")->currentImage());
        EXPECT_EQ(screen().text(at + "btnTitle1"), "Profit");
        EXPECT_EQ(screen().text(at + "btnDetail1"), std::to_string(row * 10) + " USDT");
        EXPECT_EQ(screen().text(at + "btnTitle2"), "User Count");
        EXPECT_EQ(screen().text(at + "btnDetail2"), std::to_string(row * 2));
        // Tags count list entries from 0, while the rows start after the title, hence one less
        // than the row.
        EXPECT_EQ(screen().view(at + "btnMore")->tag(), row - 1);
    }
}

TEST_F(MainPageTest, WithNoRowsOnlyTheTitlesShow) {
    // A reply with a type and nothing else is still a good one. Missing counts and tables are read
    // as no rows, and the titles remain.
    open({{"type", "2"}});
    EXPECT_EQ(screen().find<platform::TableView>("tableView")->numberOfRowsInSection(0), 3);
    EXPECT_EQ(screen().text("tableView/1/titleTable"), "Weekly");
    EXPECT_EQ(screen().text("tableView/2/titleTable"), "Last Profit");
    open({{"type", "1"}});
    EXPECT_EQ(screen().find<platform::TableView>("tableView")->numberOfRowsInSection(0), 1);
    EXPECT_EQ(screen().text("tableView/0/titleTable"), "Statistic");
}

// Counts are the service's own: a count larger than its list, or no whole number, shows only
// the rows there are.
TEST_F(MainPageTest, CountsAreClampedToTheRowsHeld) {
    // One count per kind of error. The 5 is cut to the 2 rows held, while the text "1" and the -4
    // show no rows at all, although both tables have entries. With the three titles that makes 5
    // rows, so Weekly moves to row 3 and Last Profit to row 4.
    json dashboard = binaryDashboard();
    dashboard["binary_total_count"] = 5;     // 2 rows
    dashboard["binary_weekly_count"] = "1";  // text: no count
    dashboard["binary_profit_count"] = -4;
    open(dashboard);
    EXPECT_EQ(screen().find<platform::TableView>("tableView")->numberOfRowsInSection(0), 5);
    EXPECT_EQ(screen().text("tableView/3/titleTable"), "Weekly");
    EXPECT_EQ(screen().text("tableView/4/titleTable"), "Last Profit");

    json normal = normalDashboard();
    normal["normal_statistic_count"] = 9;
    open(normal);
    // The count of 9 is cut to the 3 rows held, plus the title. Without the cut, the table would
    // ask for entries past the end of the list.
    EXPECT_EQ(screen().find<platform::TableView>("tableView")->numberOfRowsInSection(0), 4);
}

TEST_F(MainPageTest, MissingKeysShowNothingAndAnUnreadableCostShowsNoSum) {
    json dashboard = binaryDashboard();
    // The two rows lose different keys: the first its source, which leaves only a blank detail,
    // the second a cost that the sum depends on.
    dashboard["binary_total_table"][0].erase("source");
    dashboard["binary_total_table"][1].erase("right_cost");  // a number is required
    open(dashboard);
    EXPECT_EQ(screen().text("tableView/1/btnTitle1"), "Source");
    EXPECT_EQ(screen().text("tableView/1/btnDetail1"), "");
    // The left cost of 12.5 is still there, but half a sum would mislead, so the detail stays
    // blank instead of showing it alone.
    EXPECT_EQ(screen().text("tableView/2/btnDetail2"), "");
    screen().tap("tableView/2/btnMore").settle();
    EXPECT_EQ(popupHeading(), "Total");
    // The sum is blank in the popup too, and so is the missing cost itself, while both titles stay
    // in their places.
    EXPECT_EQ(popupPairs()[1], (std::pair<std::string, std::string>{"Total Register Cost", ""}));
    EXPECT_EQ(popupPairs()[4], (std::pair<std::string, std::string>{"Right Register Cost", ""}));
}

// A data row reused after a statistic row gets the prototype's icon back.
TEST_F(MainPageTest, ARowReusedFromAStatisticRowGetsItsIconBack) {
    // Lays out the statistic rows first, so that the cells used again later hold a level as title
    // and no image.
    open(normalDashboard());
    EXPECT_EQ(screen().text("tableView/1/btnPurpleIcon"), "1");
    service().on("dashboard", accepted(binaryDashboard()));
    service().on("profit", accepted());
    screen().tab(1).settle().tab(0).settle();
    // Data rows of all three lists; rows 0, 3 and 5 between them are titles. A row that set only
    // its texts would keep the cleared image and fail here.
    for (int row : {1, 2, 4, 6}) {
        const std::string at = "tableView/" + std::to_string(row) + "/btnPurpleIcon";
        EXPECT_EQ(screen().text(at), "") << at;
        ASSERT_TRUE(button(at)->currentImage()) << at;
        EXPECT_EQ(button(at)->currentImage()->name(), "purple_icon");
    }
}

// ---------------------------------------------------------------------------
// Popups

TEST_F(MainPageTest, TotalAndWeeklyRowsOpenTheirCostPopups) {
    open(binaryDashboard());
    screen().tap("tableView/1/btnDetail1").settle();
    EXPECT_EQ(screen().screenName(), "PopupViewController");
    EXPECT_EQ(popupHeading(), "Total");
    // Only the sum carries the unit. The single costs and counts are shown as they were read, so
    // 100 appears as "100.0" and the count 3 as "3".
    EXPECT_EQ(popupPairs(), (Pairs{{"Source", "A"},
                                   {"Total Register Cost", "150.0 USDT"},
                                   {"Left Register Cost", "100.0"},
                                   {"Left Register Count", "3"},
                                   {"Right Register Cost", "50.0"},
                                   {"Right Register Count", "2"}}));
    screen().tap("btnHide").settle();

    // Rows 1 and 4 both have the tag 0, so the tag alone cannot tell them apart. The popup has to
    // take its entry from the weekly list because the row belongs to it.
    screen().tap("tableView/4/btnPurpleIcon").settle();
    EXPECT_EQ(popupHeading(), "Weekly");
    EXPECT_EQ(popupPairs()[0], (std::pair<std::string, std::string>{"Source", "W"}));
    EXPECT_EQ(popupPairs()[1],
              (std::pair<std::string, std::string>{"Total Register Cost", "0.3 USDT"}));
}

TEST_F(MainPageTest, EveryButtonOfARowOpensTheSamePopup) {
    open(binaryDashboard());
    // Row 2 is the second total entry, so each button must lead to source "B". The popup is closed
    // in each round, because the next tap needs the main page on screen again.
    for (const char* name :
         {"btnMore", "btnPurpleIcon", "btnDetail2", "btnDetail1", "btnTitle2", "btnTitle1"}) {
        screen().tap(std::string("tableView/2/") + name).settle();
        EXPECT_EQ(popupHeading(), "Total") << name;
        EXPECT_EQ(popupPairs()[0].second, "B") << name;
        screen().tap("btnHide").settle();
    }
}

TEST_F(MainPageTest, AProfitRowOpensLastProfitWithItsDetailLines) {
    open(binaryDashboard());
    screen().tap("tableView/6/btnTitle2").settle();
    EXPECT_EQ(popupHeading(), "Last Profit");
    // Three of the six pairs are used and the rest must be hidden, which popupPairs gives as empty
    // texts. The backslash and n that the service sent are a real line break by now. The date
    // comes first here, while the table row starts with the amount.
    EXPECT_EQ(popupPairs(), (Pairs{{"Date and Time", "2020-03-14 15:30:45"},
                                   {"Amount", "5 USDT"},
                                   {"Detail", "Week\n9"},
                                   {"", ""},
                                   {"", ""},
                                   {"", ""}}));
}

TEST_F(MainPageTest, AStatisticRowOpensItsPopup) {
    open(normalDashboard());
    screen().tap("tableView/2/btnDetail2").settle();
    EXPECT_EQ(popupHeading(), "Statistic");
    // Row 2 is level 2, with the values that normalDashboard derives from it: count 4, profit 20
    // and 1 for today. Five pairs are filled, so the sixth is empty.
    EXPECT_EQ(popupPairs(), (Pairs{{"Level", "2"},
                                   {"User Count", "4"},
                                   {"Profit", "20 USDT"},
                                   {"Today User Count", "1"},
                                   {"Today Profit", "1 USDT"},
                                   {"", ""}}));
}

// The member's type can change between the table's reload and the rows it shows: the profile
// reply writes "USER_TYPE" too. The rows keep coming from the layout their count came from
// until the next dashboard reply.
struct LateTypeCase {
    std::string name;
    json dashboard;
    std::string plan;  // the profile's, arriving after the main page's reload
    // The stored type expected once the profile reply has arrived.
    std::string typeAfter;
    // The length of the table, titles included, for the layout of the case's own dashboard.
    int rows;
    // What btnDetail1 shows in the last row, the one most likely to lie outside the other layout.
    std::string lastRowDetail;
};

class LateTypeChangeTest : public MainPageTest,
                           public ::testing::WithParamInterface<LateTypeCase> {};

TEST_P(LateTypeChangeTest, RowsComeFromTheStateTheirCountCameFrom) {
    const auto& c = GetParam();
    auto& tabs = open(c.dashboard);
    // The table is kept, so that it can be passed to the page's own row methods further down.
    auto table = tabs.find<platform::TableView>("tableView");
    ASSERT_EQ(table->numberOfRowsInSection(0), c.rows);
    service().on("profile", accepted({{"plan", c.plan}}));
    tabs.tab(2).settle();
    // Ends the test if the profile did not change the stored type, because the checks that follow
    // would then pass without testing anything.
    ASSERT_EQ(StoredSettings::read(StoredSettings::userType), c.typeAfter);
    {
        // Back on the main page (its rows laid out again as it comes into view), before its
        // new dashboard reply: the rows are still those of the last reload, to the last one.
        HeldReplies held("dashboard");
        // No settle here: the new request is held, so the page is back in view while the settings
        // already name the other plan and the table has not been reloaded.
        tabs.tab(0);
        auto page = tabs.topController<MainPageViewController>();
        ASSERT_TRUE(page);
        // Asks the page directly, as the table would. Had it read the stored type again, a count
        // for one layout could meet rows of the other.
        EXPECT_EQ(page->numberOfRowsInSection(*table, 0), c.rows);
        auto cell = std::dynamic_pointer_cast<MainPageTableViewCell>(
            page->cellForRowAt(*table, platform::IndexPath::forRow(c.rows - 1)));
        ASSERT_TRUE(cell);
        // A button without a title gives an empty text here, so a wrong cell fails the comparison.
        EXPECT_EQ(cell->btnDetail1->title().value_or(""), c.lastRowDetail);
    }
    // Outside the scope the new dashboard is dealt with. It is the case's own dashboard again, so
    // the last row keeps its index and can be scrolled to.
    tabs.settle();
    tabs.scroll("tableView", c.rows - 1);
}

json normalDashboardOf30() {
    // Thirty levels make 31 rows with the title, far more than the binary layout's 8, so an index
    // from one layout would run past the lists of the other. The last level has the profit "300
    // USDT".
    json dashboard = normalDashboard();
    json rows = json::array();
    for (int level = 1; level <= 30; ++level)
        rows.push_back({{"level", level},
                        {"count", level},
                        {"profit", std::to_string(level * 10) + " USDT"},
                        {"today_count", 0}});
    dashboard["normal_statistic_count"] = 30;
    dashboard["normal_statistic_table"] = rows;
    return dashboard;
}

// Each case goes from one plan to the other: 8 rows ending in the older profit of "4 USDT", and 31
// rows ending in level 30.
INSTANTIATE_TEST_SUITE_P(Layouts, LateTypeChangeTest,
                         ::testing::Values(LateTypeCase{"BinaryThenNormal", binaryDashboard(), "1",
                                                        "1", 8, "4 USDT"},
                                           LateTypeCase{"NormalThenBinary", normalDashboardOf30(),
                                                        "2", "2", 31, "300 USDT"}),
                         ByName());

TEST_F(MainPageTest, AReusedRowRunsOnlyTheActionOfItsNewKind) {
    open(binaryDashboard());
    // Without total rows the table starts with the Total title, the Weekly title and the weekly
    // entry. That entry takes row 2, where the first reply had the total row "B".
    json dashboard = binaryDashboard();
    dashboard["binary_total_count"] = 0;
    dashboard["binary_total_table"] = json::array();
    service().on("dashboard", accepted(dashboard));
    service().on("profit", accepted());
    screen().tab(1).settle().tab(0).settle();
    // Row 2 is now the weekly row, in a cell that was a total row.
    screen().tap("tableView/2/btnMore").settle();
    EXPECT_EQ(popupHeading(), "Weekly");
    // Closing one popup must lead back to the tab bar. Had the action of the former total row run
    // too, a second popup would still be on screen.
    screen().tap("btnHide").settle();
    EXPECT_EQ(screen().screenName(), "MainTabBarController");
}

TEST_F(MainPageTest, ATapWhoseTagNamesNoRowDoesNothing) {
    open(binaryDashboard());
    // The total list has two entries, so the tag 9 lies past its end; the -1 set further down lies
    // before the start of the profit list. Both ends must be checked before the tag is used as an
    // index.
    screen().view("tableView/1/btnMore")->setTag(9);
    screen().tap("tableView/1/btnMore").settle();
    screen().view("tableView/6/btnMore")->setTag(-1);
    screen().tap("tableView/6/btnMore").settle();
    EXPECT_EQ(screen().screenName(), "MainTabBarController");
}

// ---------------------------------------------------------------------------
// The reply ladder

TEST_F(MainPageTest, AnExpiredTokenIsRenewedAndTheDashboardAskedAgain) {
    // The two queued replies answer the two requests of the first display, one with each code.
    // After them the accepted dashboard from SetUp applies again.
    service().then("dashboard", refused({"0004"}));
    service().then("dashboard", refused({"0003"}));
    service().on("login", accepted({{"token", "fresh"}}));
    showTabs();
    // Waits for the count explicitly, since each refused request needs a login before it can be
    // asked again. Two first asks and two repeats make 4.
    ASSERT_TRUE(screen().runUntil([&] { return service().count("dashboard") >= 4; }));
    screen().settle();
    // One login for each refused request: the second refusal does not share the renewal of the
    // first.
    EXPECT_EQ(service().count("login"), 2u);
    // Both first asks went with the old token, each one asked again with the new.
    EXPECT_EQ(support::tokensSent("dashboard"),
              (std::map<std::string, int>{{"tok", 2}, {"fresh", 2}}));
    EXPECT_FALSE(screen().isShowing("spinner"));
    EXPECT_EQ(screen().text("collectionView/0/labelAmount"), "120 USDT");
}

TEST_F(MainPageTest, SignedOutCodesClearTheIdAndStartAgain) {
    service().on("dashboard", refused({"0201"}));
    // The login is scripted to be refused as well, so that one asked for on the way would not sign
    // the member in again.
    service().on("login", Reply::json({{"ok", "false"}, {"result", {"Down", "1"}}}));
    showTabs();
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), "");
    EXPECT_EQ(screen().screenName(), "SplashViewController");
}

TEST_F(MainPageTest, ClientFailuresAskToExitAndKeepTheScreenBusy) {
    // The body does not parse, which gives code 1 from the client's side rather than a code sent
    // by the service.
    service().on("dashboard", Reply::raw("not json"));
    showTabs();
    // The request to exit is added as a second line. The refusal tested earlier shows only the
    // service's own text.
    EXPECT_EQ(screen().text("toast"), "unknown error! code: 1\nPlease exit Application!");
    EXPECT_TRUE(screen().isShowing("spinner"));
    EXPECT_FALSE(screen().isShowing("tableView"));
}

}  // namespace
}  // namespace hometest
