// The shop tab driven as a member uses it, against the double.

#include <string>
#include <vector>

#include "ShopTest.h"
#include "app/shell/MainTabBarController.h"
#include "app/shell/SaveData.h"
#include "app/shop/MainShopViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Storyboard.h"

using support::Reply;
using support::service;

namespace shoptest {
namespace {

// Runs the shop list screen against scripted replies and checks both what it shows and which pages
// it asked for. Replies are set before the screen opens, because opening it already sends
// requests. The first display asks for page 1 twice, so a test that queues replies with then()
// needs two for page 1 ahead of the one for page 2; on() gives the reply used once the queue is
// empty. Tests that must look at the screen while a reply is out hold that reply back and release
// it later.
std::string imageOf(support::ScreenDriver& screen, const std::string& button) {
    auto image = screen.find<platform::Button>(button)->image();
    return image ? image->name() : "";
}

// Shortens each store_list request to "type:page" in the order sent, so "0:2" is page 2 of the
// list shown first and "1:1" is page 1 of the list behind the toggle.
std::vector<std::string> sentPages() {
    std::vector<std::string> pages;
    for (const auto& body : bodies("store_list"))
        pages.push_back(body.at("type").get<std::string>() + ":" +
                        body.at("page").get<std::string>());
    return pages;
}

class ShopListTest : public ShopTest {
  protected:
    support::ScreenDriver& openShop() { return open("mainShopViewController"); }
};

TEST_F(ShopListTest, TheFirstDisplayAsksForTheFirstPageTwiceAndShowsTheAllowance) {
    auto& screen = openShop();
    const json firstPage = {{"req_type", "store_list"},
                            {"token", "tok"},
                            {"id", "15"},
                            {"type", "0"},
                            {"page", "1"},
                            {"offset", "10"}};
    // Whole bodies are compared, so an extra or missing key fails as well, and a list of exactly
    // two also rules out a third request.
    EXPECT_EQ(bodies("store_list"), (std::vector<json>{firstPage, firstPage}));
    EXPECT_EQ(screen.text("maximum"),
              "You can add  maximum 100.0 USDT to your download list! 40.0 USDT remained.");
    // The three rows come from the default store_list reply that SetUp registers.
    EXPECT_EQ(screen.find<platform::TableView>("tableView")->numberOfRowsInSection(0), 3);
    EXPECT_FALSE(screen.isShowing("spinner"));
}

TEST_F(ShopListTest, ShowsLoadingWhileTheFirstPageIsOut) {
    HeldReplies held("store_list");
    // The screen is shown directly instead of through openShop(), which settles it; here the
    // loading state has to be seen while the replies are still held.
    driver.emplace(support::ScreenDriver::show(
        platform::Storyboard::instantiate("MainPageStoryboard", "mainShopViewController")));
    // Waits for two because the first display sends its request twice.
    ASSERT_TRUE(held.waitUntilHeld(2));
    driver->runUntilIdle();
    EXPECT_EQ(driver->text("maximum"), "Loading ...");
    EXPECT_TRUE(driver->isShowing("spinner"));
    EXPECT_FALSE(driver->isShowing("tableView"));
    held.release();
    driver->settle();
    EXPECT_TRUE(driver->isShowing("tableView"));
    EXPECT_FALSE(driver->isShowing("spinner"));
}

// The two amounts are json and not double so that a case can send text where a number belongs.
struct AllowanceCase {
    std::string name;
    json maximum;
    json downloaded;
    std::string line;
};

class AllowanceTest : public ShopListTest, public ::testing::WithParamInterface<AllowanceCase> {};

TEST_P(AllowanceTest, WritesTheNumbersAsTheServiceSentThem) {
    // Replaces the default reply, and so must run before openShop() sends the first request. The
    // list is left empty because only the allowance line is checked.
    service().on("store_list", accepted({{"maximum", GetParam().maximum},
                                         {"downloaded", GetParam().downloaded},
                                         {"page_count", 1},
                                         {"result_count", 0}}));
    EXPECT_EQ(openShop().text("maximum"), GetParam().line);
}

// A whole number gains a decimal (40 becomes 40.0), a very large one takes exponent form (1e16
// becomes 1e+16), and a maximum sent as text leaves its place blank while the other amount is
// still written.
INSTANTIATE_TEST_SUITE_P(
    Numbers, AllowanceTest,
    ::testing::Values(
        AllowanceCase{"Fractions", 25.5, 0.1,
                      "You can add  maximum 25.5 USDT to your download list! 0.1 USDT remained."},
        AllowanceCase{"Large", 1e16, 0,
                      "You can add  maximum 1e+16 USDT to your download list! 0.0 USDT remained."},
        AllowanceCase{"MistypedMaximum", "100", 40,
                      "You can add  maximum  USDT to your download list! 40.0 USDT remained."}),
    ByName());

TEST_F(ShopListTest, TheToggleSwitchesListsWithOneRequestEach) {
    auto& screen = openShop();
    EXPECT_EQ(imageOf(screen, "btnDownload"), "download");
    screen.tap("btnDownload").settle();
    EXPECT_EQ(imageOf(screen, "btnDownload"), "list");
    screen.tap("btnDownload").settle();
    EXPECT_EQ(imageOf(screen, "btnDownload"), "download");
    // The first two entries are the first display, "1:1" is the first tap and the last "0:1" is
    // the tap back. The button shows "download" while type 0 is listed and "list" while type 1 is.
    EXPECT_EQ(sentPages(), (std::vector<std::string>{"0:1", "0:1", "1:1", "0:1"}));
}

TEST_F(ShopListTest, RowsShowTitleSizeCostAndTheCheckMark) {
    service().on("store_list", shopPage({shopRow("a1", "Maps", 5.5, "1"),
                                         shopRow("a2", "Mail", 100, "0"),
                                         {{"id", "a3"}, {"title", "Notes"}}},
                                        1));
    auto& screen = openShop();
    EXPECT_EQ(screen.text("tableView/0/labelTitle"), "Maps");
    EXPECT_EQ(screen.text("tableView/0/labelSize"), "2 MB");
    EXPECT_EQ(screen.text("tableView/0/labelCost"), "5.5 USDT");
    EXPECT_TRUE(screen.isShowing("tableView/0/imageViewCheck"));
    EXPECT_EQ(screen.text("tableView/1/labelCost"), "100.0 USDT");
    EXPECT_FALSE(screen.isShowing("tableView/1/imageViewCheck"));
    // A row missing its keys is kept: no cost, no size, no check mark.
    EXPECT_EQ(screen.text("tableView/2/labelTitle"), "Notes");
    // The unit and the space before it stay when the cost is missing.
    EXPECT_EQ(screen.text("tableView/2/labelCost"), " USDT");
    EXPECT_EQ(screen.text("tableView/2/labelSize"), "");
    EXPECT_FALSE(screen.isShowing("tableView/2/imageViewCheck"));
}

TEST_F(ShopListTest, ARowsButtonHandsItsIdToTheItemScreen) {
    service().on("store_list", shopPage({shopRow("a1", "Maps", 1), shopRow("a2", "Mail", 2)}, 1));
    auto& screen = openShop();
    screen.tap("tableView/1/btnClick").settle();
    // Both ends of the handover are checked: the id left in SaveData::title1 and the id the item
    // screen sends as "app".
    EXPECT_EQ(SaveData::title1, "a2");
    EXPECT_EQ(screen.screenName(), "DetailShopViewController");
    EXPECT_EQ(bodies("store_item").at(0).at("app"), "a2");
}

TEST_F(ShopListTest, ARowWithoutAnIdOpensNothing) {
    // title1 is static and may still hold an id from an earlier test, so a known value is set to
    // show that the tap writes nothing.
    SaveData::title1 = "before";
    service().on("store_list", shopPage({{{"title", "No id"}, {"cost", 1}}}, 1));
    auto& screen = openShop();
    screen.tap("tableView/0/btnClick").settle();
    EXPECT_EQ(screen.screenName(), "MainShopViewController");
    EXPECT_EQ(SaveData::title1, "before");
}

TEST_F(ShopListTest, PagesToTheLastPageAndNeverPast) {
    // Page 1 is queued twice for the two opening requests; with one entry, the second of them
    // would use up the rows meant for page 2.
    service().then("store_list", shopPage(shopRows(1, 10), 3));
    service().then("store_list", shopPage(shopRows(1, 10), 3));
    service().then("store_list", shopPage(shopRows(11, 10), 3));
    service().on("store_list", shopPage(shopRows(21, 10), 3));
    auto& screen = openShop();
    auto table = screen.find<platform::TableView>("tableView");
    // Index 9 is the last of the ten rows, and reaching it brings in page 2: 10 + 10 = 20 rows.
    screen.scroll("tableView", 9).settle();
    EXPECT_EQ(table->numberOfRowsInSection(0), 20);
    screen.scroll("tableView", 19).settle();
    EXPECT_EQ(table->numberOfRowsInSection(0), 30);
    // Page 3 of 3 is already in, so reaching the last row must send nothing, and sentPages() stays
    // at four entries.
    screen.scroll("tableView", 29).settle();
    EXPECT_EQ(screen.text("tableView/29/labelTitle"), "App 30");
    EXPECT_EQ(sentPages(), (std::vector<std::string>{"0:1", "0:1", "0:2", "0:3"}));
}

TEST_F(ShopListTest, AFurtherPageRefusedForAnOldTokenIsAskedForAgainWithTheNewOne) {
    service().then("store_list", shopPage(shopRows(1, 10), 2));
    service().then("store_list", shopPage(shopRows(1, 10), 2));
    // Answers the first try for page 2. The token "fresh" comes from the login reply set in SetUp,
    // and the repeated request for page 2 gets the on() reply below.
    service().then("store_list", refused({"0003"}));
    service().on("store_list", shopPage(shopRows(11, 10), 2));
    auto& screen = openShop();
    screen.scroll("tableView", 9).settle();
    EXPECT_EQ(sentPages(), (std::vector<std::string>{"0:1", "0:1", "0:2", "0:2"}));
    EXPECT_EQ(bodies("store_list").back().at("token"), "fresh");
    // The refused try adds no rows and the repeat adds its ten once, hence 20.
    EXPECT_EQ(screen.find<platform::TableView>("tableView")->numberOfRowsInSection(0), 20);
    EXPECT_TRUE(screen.isShowing("tableView"));
}

TEST_F(ShopListTest, ARefusedFirstPageShowsTheMessageAndStaysLoading) {
    service().on("store_list", refused({"Shop closed", "77"}));
    auto& screen = openShop();
    // Of the two strings in the refusal only the first reaches the toast, followed by a line
    // break.
    EXPECT_EQ(screen.text("toast"), "Shop closed\n");
    EXPECT_TRUE(screen.isShowing("spinner"));
    EXPECT_FALSE(screen.isShowing("tableView"));
    EXPECT_EQ(screen.text("maximum"), "Loading ...");
}

// Both counts are json so that text, a negative number or null can be sent in their place; rows is
// how many the table should then have.
struct CountCase {
    std::string name;
    json resultCount;
    json pageCount;
    int rows;
};

class ShopCountTest : public ShopListTest, public ::testing::WithParamInterface<CountCase> {};

// Counts are not trusted: never more rows than were sent, none for a count that is no whole
// number, and a page total that is none asks for no further page.
TEST_P(ShopCountTest, ShowsNoMoreRowsThanItHolds) {
    service().on("store_list", accepted({{"result_count", GetParam().resultCount},
                                         {"page_count", GetParam().pageCount},
                                         {"result_table", shopRows(1, 3)}}));
    auto& screen = openShop();
    auto table = screen.find<platform::TableView>("tableView");
    EXPECT_EQ(table->numberOfRowsInSection(0), GetParam().rows);
    // Reaching the last row is what asks for a further page, so this would expose a page total
    // that was wrongly accepted. With no rows the index would be -1, so the scroll is left out.
    if (GetParam().rows > 0) screen.scroll("tableView", GetParam().rows - 1).settle();
    // Two requests are the first display alone.
    EXPECT_EQ(service().count("store_list"), 2u);
}

// Three rows are sent in each case. A count of 12 shows those three, while "3" as text and -4 show
// none. A page total of "3" as text or null keeps the three rows but leads to no page 2.
INSTANTIATE_TEST_SUITE_P(Counts, ShopCountTest,
                         ::testing::Values(CountCase{"LargerThanTheRows", 12, 1, 3},
                                           CountCase{"Text", "3", 1, 0},
                                           CountCase{"Negative", -4, 1, 0},
                                           CountCase{"PageTotalAsText", 3, "3", 3},
                                           CountCase{"PageTotalMissing", 3, nullptr, 3}),
                         ByName());

TEST_F(ShopListTest, AToggleWhileAFurtherPageIsOutDropsThatPage) {
    service().then("store_list", shopPage(shopRows(1, 10), 2));
    service().then("store_list", shopPage(shopRows(1, 10), 2));
    HeldReply heldPage(shopPage(shopRows(11, 10), 2));
    service().then("store_list", heldPage.reply());
    service().on("store_list", shopPage(json::array({shopRow("d1", "Mine", 3, "1")}), 1));
    auto& screen = openShop();
    // Not settled here, since the reply for page 2 is held and the tap has to happen while it is
    // out.
    screen.scroll("tableView", 9);
    // Page 2 must have taken the held reply before the tap; otherwise the toggle's request could
    // take it from the queue instead.
    ASSERT_TRUE(heldPage.waitUntilChosen());
    screen.tap("btnDownload");
    // Page 2 of all applications is answered once the download list is shown.
    ASSERT_TRUE(screen.runUntil([&] {
        // The label's text is read only once the label is showing.
        return screen.isShowing("tableView/0/labelTitle") &&
               screen.text("tableView/0/labelTitle") == "Mine";
    }));
    heldPage.release();
    screen.settle();
    EXPECT_EQ(sentPages(), (std::vector<std::string>{"0:1", "0:1", "0:2", "1:1"}));
    // Had the late page been added to the download list, there would be 11 rows.
    EXPECT_EQ(screen.find<platform::TableView>("tableView")->numberOfRowsInSection(0), 1);
    EXPECT_EQ(screen.text("tableView/0/labelTitle"), "Mine");
    EXPECT_TRUE(screen.isShowing("tableView"));
}

TEST_F(ShopListTest, ReturningFromAnItemListsPageOneOfAllApplications) {
    auto& screen = openShop();
    // Leaves type 0 first, so that "0:1" and the "download" image at the end prove a reset and not
    // a list that never changed.
    screen.tap("btnDownload").settle();
    screen.tap("tableView/0/btnClick").settle();
    ASSERT_EQ(screen.screenName(), "DetailShopViewController");
    screen.tap("btnBackClick").settle();
    EXPECT_EQ(screen.screenName(), "MainShopViewController");
    EXPECT_EQ(sentPages().back(), "0:1");
    EXPECT_EQ(imageOf(screen, "btnDownload"), "download");
}

TEST_F(ShopListTest, RowPicturesAreReadFromTheFileAddress) {
    service().serveFiles(fixtureFolder());
    service().on(
        "store_list",
        shopPage({{{"id", "a1"}, {"cost", 1}, {"img_id", "attachment"}, {"img_ext", "png"}},
                  {{"id", "a2"}, {"cost", 1}, {"img_id", "notes"}, {"img_ext", "txt"}}},
                 1));
    auto& screen = openShop();
    EXPECT_EQ(screen.text("tableView/0/imageViewImage"), "png 4x3");
    EXPECT_EQ(screen.text("tableView/1/imageViewImage"), "");
    bool asked = false;
    // The list may hold requests other than those for pictures, so the path is searched for and
    // not expected at a fixed place.
    for (const auto& request : service().requests())
        asked = asked || request.path == "/assets/files/attachment.png";
    EXPECT_TRUE(asked);
}

TEST_F(ShopListTest, TheShopAndSupportAreTabsThreeAndFour) {
    driver.emplace(
        support::ScreenDriver::show(platform::Storyboard::instantiate<MainTabBarController>(
            "MainPageStoryboard", "mainTabBar")));
    driver->settle();
    auto tabBar = std::dynamic_pointer_cast<MainTabBarController>(driver->screenController());
    // The cast gives null when the screen on show is some other controller, and the assertion
    // stops the test before it is used.
    ASSERT_TRUE(tabBar);
    auto tabs = tabBar->viewControllers();
    ASSERT_EQ(tabs.size(), 5u);
    // Tabs are counted from zero, so 3 and 4 are the last two of the five.
    EXPECT_EQ(tabs[3]->className(), "MainShopViewController");
    EXPECT_EQ(tabs[3]->title(), "Shop");
    EXPECT_EQ(tabs[4]->className(), "SupportViewController");
    EXPECT_EQ(tabs[4]->title(), "Support");
}

}  // namespace
}  // namespace shoptest
