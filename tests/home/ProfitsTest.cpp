// The profits tab, driven through its outlets against the double: the first page at loading
// and at every appearance, further pages from the last row, the cards and the popup.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HomeTest.h"
#include "app/home/MainProfitsViewController.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"

using support::Reply;
using support::service;

namespace hometest {
namespace {

// A page of `rows` profits numbered from `first`, its amounts "P<n>".
json profitPage(int first, int rows, int pageCount, json resultCount = nullptr) {
    json table = json::array();
    for (int n = first; n < first + rows; ++n)
        table.push_back({{"date", "202003141530" + std::to_string(10 + n % 50)},
                         {"amount", "P" + std::to_string(n)},
                         {"detail_title", "Binary"},
                         {"detail_text", "Profit " + std::to_string(n)}});
    return {{"wallet", "50 USDT"},
            {"total", "700 USDT"},
            {"page_count", pageCount},
            {"result_count", resultCount.is_null() ? json(rows) : resultCount},
            {"result_table", table}};
}

class ProfitsTest : public HomeTest {
  protected:
    // The profit replies in order, the last one standing.
    void scriptProfitPages(const std::vector<json>& pages) {
        for (std::size_t i = 0; i + 1 < pages.size(); ++i)
            service().then("profit", accepted(pages[i]));
        service().on("profit", accepted(pages.back()));
    }

    void SetUp() override {
        HomeTest::SetUp();
        StoredSettings::write("42", StoredSettings::userId);
        StoredSettings::write("tok", StoredSettings::token);
        service().on("dashboard", accepted({{"type", "2"}}));
    }

    // The tab bar with the profits tab chosen, its first page answered with `page`.
    support::ScreenDriver& openProfits(const json& page) {
        service().on("profit", accepted(page));
        showTabs();
        return screen().tab(1).settle();
    }

    // The screen itself, for its table also while the table is hidden.
    std::shared_ptr<MainProfitsViewController> profits() {
        auto tabs = std::dynamic_pointer_cast<platform::TabBarController>(
            screen().window()->rootViewController());
        return std::dynamic_pointer_cast<MainProfitsViewController>(tabs->viewControllers().at(1));
    }
    std::shared_ptr<platform::TableView> table() { return profits()->tableView; }
    int rows() { return table()->numberOfRowsInSection(0); }
    std::vector<std::string> pagesAsked() {
        std::vector<std::string> pages;
        for (const auto& body : bodies("profit")) pages.push_back(body.value("page", ""));
        return pages;
    }
    // Scrolls to the last row and lets its request, if any, be answered.
    void scrollToEnd() { screen().scroll("tableView", rows() - 1).settle(); }
};

// ---------------------------------------------------------------------------
// Loading

TEST_F(ProfitsTest, FirstDisplayAsksForThePageOneTwiceAndShowsIt) {
    openProfits(profitPage(1, 10, 1));
    auto sent = bodies("profit");
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& body : sent)
        EXPECT_EQ(body, json({{"req_type", "profit"},
                              {"token", "tok"},
                              {"id", "42"},
                              {"page", "1"},
                              {"offset", "10"}}));
    EXPECT_EQ(screen().screenName(), "MainTabBarController");
    EXPECT_EQ(screen().text("profitCollectionView/0/labelAmount"), "50 USDT");
    EXPECT_FALSE(screen().isShowing("spinner"));
    ASSERT_EQ(rows(), 11);
    EXPECT_EQ(screen().text("tableView/0/titleTable"), "Profits History");
    EXPECT_EQ(screen().text("tableView/1/btnTitle1"), "Amount");
    EXPECT_EQ(screen().text("tableView/1/btnDetail1"), "P1");
    EXPECT_EQ(screen().text("tableView/1/btnTitle2"), "Date and Time");
    EXPECT_EQ(screen().text("tableView/1/btnDetail2"), "2020-03-14 15:30:11");
    for (const char* name :
         {"btnMore", "btnPurpleIcon", "btnDetail2", "btnDetail1", "btnTitle2", "btnTitle1"})
        EXPECT_EQ(screen().view(std::string("tableView/2/") + name)->tag(), 1) << name;
    // The title row and at least two profits show without scrolling.
    EXPECT_GE(table()->indexPathsForVisibleRows().size(), 3u);
}

TEST_F(ProfitsTest, IsBusyWithOnlyTheTitleRowUntilTheFirstPageArrives) {
    showTabs();
    HeldReplies held("profit");
    service().on("profit", accepted(profitPage(1, 10, 2)));
    screen().tab(1);
    ASSERT_TRUE(held.waitUntilHeld(2));
    screen().runUntilIdle();
    EXPECT_TRUE(screen().isShowing("spinner"));
    EXPECT_FALSE(screen().isShowing("tableView"));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(screen().text("profitCollectionView/0/labelAmount"), "Loading...");
    // No further page is asked for before the first one arrives.
    EXPECT_EQ(service().count("profit"), 2u);
    held.release();
    screen().settle();
    EXPECT_TRUE(screen().isShowing("tableView"));
    EXPECT_EQ(rows(), 11);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1"}));
}

TEST_F(ProfitsTest, WithoutAStoredIdTheIdIsSentEmpty) {
    StoredSettings::write("", StoredSettings::userId);
    openProfits(profitPage(1, 1, 1));
    EXPECT_EQ(bodies("profit").front()["id"], "");
}

// ---------------------------------------------------------------------------
// Paging

TEST_F(ProfitsTest, PagesThroughThreePagesAndStops) {
    scriptProfitPages(
        {profitPage(1, 10, 3), profitPage(1, 10, 3), profitPage(11, 10, 3), profitPage(21, 7, 3)});
    showTabs();
    screen().tab(1).settle();
    ASSERT_EQ(rows(), 11);
    // The display tells a member looking past the rows that scrolling brings more.
    EXPECT_TRUE(table()->loadsMoreRows());
    scrollToEnd();
    ASSERT_EQ(rows(), 21);
    EXPECT_TRUE(table()->loadsMoreRows());
    scrollToEnd();
    ASSERT_EQ(rows(), 28);
    EXPECT_FALSE(table()->loadsMoreRows());
    screen().scroll("tableView", 27).settle();
    EXPECT_EQ(screen().text("tableView/27/btnDetail1"), "P27");
    EXPECT_EQ(screen().text("profitCollectionView/0/labelAmount"), "50 USDT");
    // Every page is in: the last row asks for nothing more.
    scrollToEnd();
    screen().scroll("tableView", 0).settle();
    scrollToEnd();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1", "2", "3"}));
    EXPECT_EQ(rows(), 28);
    screen().scroll("tableView", 11);
    EXPECT_EQ(screen().text("tableView/11/btnDetail1"), "P11");
    EXPECT_EQ(screen().view("tableView/11/btnMore")->tag(), 10);
}

TEST_F(ProfitsTest, NoProfitsMeansNoFurtherPage) {
    openProfits(profitPage(1, 0, 0));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(screen().text("tableView/0/titleTable"), "Profits History");
    scrollToEnd();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1"}));
}

TEST_F(ProfitsTest, APageCountThatIsNoWholeNumberMeansNoFurtherPage) {
    json page = profitPage(1, 10, 0);
    page["page_count"] = "3";
    openProfits(page);
    EXPECT_EQ(rows(), 11);
    scrollToEnd();
    EXPECT_EQ(service().count("profit"), 2u);
}

TEST_F(ProfitsTest, AReappearanceStartsTheListAgainFromPageOne) {
    scriptProfitPages({profitPage(1, 10, 3), profitPage(1, 10, 3), profitPage(11, 10, 3),
                       profitPage(101, 10, 1)});
    showTabs();
    screen().tab(1).settle();
    scrollToEnd();
    ASSERT_EQ(rows(), 21);
    screen().tab(0).settle().tab(1).settle();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1", "2", "1"}));
    EXPECT_EQ(rows(), 11);
    screen().scroll("tableView", 1);
    EXPECT_EQ(screen().text("tableView/1/btnDetail1"), "P101");
}

TEST_F(ProfitsTest, ARefusedFurtherPageIsAskedForAgainWithANewToken) {
    service().then("profit", accepted(profitPage(1, 10, 2)));
    service().then("profit", accepted(profitPage(1, 10, 2)));
    service().then("profit", refused({"0003"}));
    service().on("profit", accepted(profitPage(11, 5, 2)));
    service().on("login", accepted({{"token", "fresh"}}));
    showTabs();
    screen().tab(1).settle();
    screen().scroll("tableView", 10);
    ASSERT_TRUE(screen().runUntil([&] { return service().count("profit") >= 4; }));
    screen().settle();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1", "2", "2"}));
    EXPECT_EQ(bodies("profit").back()["token"], "fresh");
    EXPECT_EQ(service().count("login"), 1u);
    EXPECT_EQ(rows(), 16);
    EXPECT_TRUE(screen().isShowing("tableView"));
}

// At most one further page is out at a time, so its rows are appended once.
TEST_F(ProfitsTest, OnlyOneFurtherPageIsOutAtATime) {
    openProfits(profitPage(1, 10, 3));
    service().on("profit", accepted(profitPage(11, 10, 3)));
    {
        HeldReplies held("profit");
        profits()->sendMoreProfit();
        ASSERT_TRUE(held.waitUntilHeld(3));
        // The last row shown again while the page is out asks for nothing.
        profits()->sendMoreProfit();
        screen().runUntilIdle();
        EXPECT_EQ(service().count("profit"), 3u);
    }
    screen().settle();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1", "2"}));
    EXPECT_EQ(rows(), 21);
}

// A further page asked for before the newest first page belongs to the old list: its answer,
// held until the new first page is shown, is dropped.
TEST_F(ProfitsTest, AFurtherPageAnsweredAfterANewStartIsDropped) {
    openProfits(profitPage(1, 10, 3));
    HeldReply late(accepted(profitPage(11, 10, 3)));
    service().then("profit", late.reply());
    service().on("profit", accepted(profitPage(201, 10, 1)));
    screen().scroll("tableView", 10);
    ASSERT_TRUE(late.waitUntilChosen());
    screen().tab(0).tab(1);
    auto newListShown = [&] {
        return rows() == 11 && screen().isShowing("tableView/10/btnDetail1") &&
               screen().text("tableView/10/btnDetail1") == "P210";
    };
    ASSERT_TRUE(screen().runUntil(newListShown));
    late.release();
    screen().settle();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1", "2", "1"}));
    EXPECT_TRUE(newListShown());
}

// The count is the service's own: never more rows than the reply holds. More rows than fit,
// so that nothing further is asked for before the member scrolls, whatever order the two
// first pages are answered in.
TEST_F(ProfitsTest, CountsAreClampedToTheRowsHeld) {
    scriptProfitPages({profitPage(1, 8, 2, 10), profitPage(1, 8, 2, 10), profitPage(9, 3, 2, 99)});
    showTabs();
    screen().tab(1).settle();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(rows(), 9);
    scrollToEnd();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1", "2"}));
    EXPECT_EQ(rows(), 12);
    screen().scroll("tableView", 11).settle();
    EXPECT_EQ(screen().text("tableView/11/btnDetail1"), "P11");
}

// A count that is no whole number counts the rows the page holds: every profit received shows
// once, and paging still stops at the page total.
TEST_F(ProfitsTest, ACountThatIsNoWholeNumberCountsTheRowsOfItsPage) {
    json first = profitPage(1, 8, 2);
    first["result_count"] = "8";  // text: no count
    json second = profitPage(9, 3, 2);
    second["result_count"] = 2.5;
    scriptProfitPages({first, first, second});
    showTabs();
    screen().tab(1).settle();
    ASSERT_EQ(rows(), 9);
    EXPECT_EQ(screen().text("tableView/1/btnDetail1"), "P1");
    scrollToEnd();
    ASSERT_EQ(rows(), 12);
    for (int row = 1; row < rows(); ++row) {
        const std::string cell = "tableView/" + std::to_string(row) + "/btnDetail1";
        screen().scroll("tableView", row);
        EXPECT_EQ(screen().text(cell), "P" + std::to_string(row));
    }
    scrollToEnd();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1", "2"}));
}

// ---------------------------------------------------------------------------
// Cards, popup, wallet screens

TEST_F(ProfitsTest, CardsShowWalletAndTotalAndTheirButtonsMarkThem) {
    openProfits(profitPage(1, 2, 1));
    EXPECT_EQ(cardMark("btnWallet"), "circle");
    EXPECT_EQ(cardMark("btnTotal"), "nil");
    screen().tap("btnTotal").settle();
    EXPECT_EQ(cardMark("btnWallet"), "nil");
    EXPECT_EQ(cardMark("btnTotal"), "circle");
    EXPECT_EQ(screen().text("profitCollectionView/1/labelTotalProfit"), "700 USDT");
    auto holder = screen().view("profitCollectionView/1/totalViewHolder");
    EXPECT_EQ(holder->frame().size.width, 375);
    ASSERT_FALSE(holder->layer()->sublayers().empty());
    EXPECT_TRUE(
        std::dynamic_pointer_cast<platform::GradientLayer>(holder->layer()->sublayers().front()));
    screen().tab(0).settle().tab(1).settle();
    EXPECT_EQ(cardMark("btnWallet"), "circle");
    EXPECT_EQ(cardMark("btnTotal"), "nil");
}

TEST_F(ProfitsTest, ARowOpensTheProfitPopup) {
    json page = profitPage(1, 3, 1);
    page["result_table"][2]["detail_title"] = "";
    openProfits(page);
    screen().tap("tableView/1/btnMore").settle();
    EXPECT_EQ(screen().screenName(), "PopupViewController");
    EXPECT_EQ(popupHeading(), "Profit");
    EXPECT_EQ(popupPairs(), (Pairs{{"Date and Time", "2020-03-14 15:30:11"},
                                   {"Amount", "P1"},
                                   {"Detail", "Binary:\nProfit 1"},
                                   {"", ""},
                                   {"", ""},
                                   {"", ""}}));
    screen().tap("btnHide").settle();
    screen().tap("tableView/3/btnTitle2").settle();
    EXPECT_EQ(popupPairs()[2], (std::pair<std::string, std::string>{"Detail", ":\nProfit 3"}));
}

TEST_F(ProfitsTest, ATapWhoseTagNamesNoRowDoesNothing) {
    openProfits(profitPage(1, 2, 1));
    screen().view("tableView/1/btnDetail1")->setTag(2);
    screen().tap("tableView/1/btnDetail1").settle();
    EXPECT_EQ(screen().screenName(), "MainTabBarController");
}

TEST_F(ProfitsTest, TheWalletCardOpensTheWalletScreens) {
    openProfits(profitPage(1, 2, 1));
    screen().tap("profitCollectionView/0/btnWithdrawal").settle();
    EXPECT_EQ(screen().screenName(), "WithdrawalViewController");
    screen().tap("btnBackClick").settle();
    screen().tap("profitCollectionView/0/btnSend").settle();
    EXPECT_EQ(screen().screenName(), "SendViewController");
}

// ---------------------------------------------------------------------------
// The reply ladder

TEST_F(ProfitsTest, AnExpiredTokenOnTheFirstPageIsRenewedAndThePageAskedAgain) {
    service().then("profit", refused({"0004"}));
    service().then("profit", refused({"0004"}));
    service().on("profit", accepted(profitPage(1, 3, 1)));
    service().on("login", accepted({{"token", "fresh"}}));
    showTabs();
    screen().tab(1);
    ASSERT_TRUE(screen().runUntil([&] { return rows() == 4; }));
    screen().settle();
    // Both first asks went with the old token; every ask after a renewal with the new one (a
    // refusal that comes after the page was asked again is for an earlier list, and renews
    // nothing).
    auto tokens = support::tokensSent("profit");
    EXPECT_EQ(tokens["tok"], 2);
    EXPECT_GE(tokens["fresh"], 1);
    EXPECT_EQ(tokens["fresh"], static_cast<int>(service().count("login")));
    EXPECT_EQ(tokens.size(), 2u);
    for (const auto& body : bodies("profit")) EXPECT_EQ(body["page"], "1");
    EXPECT_FALSE(screen().isShowing("spinner"));
}

TEST_F(ProfitsTest, ARestartCodePresentsTheSplashAndLeavesTheScreenBusy) {
    service().on("login", Reply::json({{"ok", "false"}, {"result", {"Down", "1"}}}));
    service().on("profit", refused({"0104"}));
    showTabs();
    screen().tab(1).settle();
    EXPECT_EQ(screen().screenName(), "SplashViewController");
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), "42");
    EXPECT_FALSE(profits()->spinner->isHidden());
    EXPECT_TRUE(profits()->tableView->isHidden());
}

TEST_F(ProfitsTest, AClientFailureAsksToExit) {
    service().on("profit", Reply::raw("oops"));
    showTabs();
    screen().tab(1).settle();
    EXPECT_EQ(screen().text("toast"), "unknown error! code: 1\nPlease exit Application!");
    EXPECT_TRUE(screen().isShowing("spinner"));
    EXPECT_FALSE(screen().isShowing("tableView"));
}

}  // namespace
}  // namespace hometest
