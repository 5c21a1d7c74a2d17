// The shop item screen driven as a member uses it, against the double.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ShopTest.h"
#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

using support::Reply;
using support::service;

namespace shoptest {
namespace {

// The default reply carries this address and the download taps compare against it exactly, so both
// sides of those checks change together when it changes.
const std::string kItemUrl = "https://apps.example/maps.apk";

// A complete store_item reply in which only the added key varies. Tests overwrite single keys of a
// copy, so a failure points at the changed key. The types matter: cost is a JSON number and
// image_list_count is text, and swapping either makes the screen read that key as empty. The count
// "2" agrees with the two list entries.
json item(const std::string& added) {
    return {
        {"ok", "true"},
        {"result", json::array()},
        {"url", kItemUrl},
        {"title", "Maps"},
        {"text", "Finds the way."},
        {"cost", 100},
        {"size", "12 MB"},
        {"added", added},
        {"img_id", "attachment"},
        {"img_ext", "png"},
        {"image_list_count", "2"},
        {"image_list",
         {{{"img_id", "attachment"}, {"img_ext", "png"}}, {{"img_id", "a"}, {"img_ext", "png"}}}}};
}

// The fixture starts from an item not yet added and an add that succeeds. A test that calls on()
// for the same operation replaces that standing reply, while then() puts a single reply ahead of
// it. Either has to happen before the request it is meant for goes out.
class DetailShopTest : public ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        // The item is handed over through this static, not through the screen's constructor. It
        // has to be set before the screen opens, because it goes out as the app member of both
        // requests.
        SaveData::title1 = "a7";
        service().on("store_item", Reply::json(item("0")));
        service().on("store_item_add", accepted());
    }

    // Callers read labels straight after this returns, so it suits tests whose item reply is free
    // to arrive. A test that holds that reply shows the screen itself.
    support::ScreenDriver& openItem() { return open("shopDetail"); }

    // A button without an image gives an empty name, so the comparison fails plainly instead of
    // dereferencing null. The screen must already be open, since the lookup goes through driver.
    std::string buttonImage() {
        auto image = driver->find<platform::Button>("btnDownload")->image();
        return image ? image->name() : "";
    }
};

TEST_F(DetailShopTest, AsksForTheHandedOverItemAndShowsIt) {
    auto& screen = openItem();
    // Comparing the whole list checks the number of requests as well as the body: one request with
    // exactly these four members. JSON objects compare without regard to key order.
    EXPECT_EQ(bodies("store_item"),
              (std::vector<json>{
                  {{"req_type", "store_item"}, {"token", "tok"}, {"id", "15"}, {"app", "a7"}}}));
    EXPECT_EQ(screen.text("labelTitle"), "Maps");
    EXPECT_EQ(screen.text("descriptionTextView"), "Finds the way.");
    // The number 100 is first turned into decimal text, "100.0", and the currency is then appended
    // after a space.
    EXPECT_EQ(screen.text("labelCost"), "100.0 USDT");
    EXPECT_EQ(screen.text("labelSize"), "12 MB");
    EXPECT_FALSE(screen.isShowing("blur"));
    EXPECT_FALSE(screen.isShowing("indicator"));
}

TEST_F(DetailShopTest, TheItemRequestShowsNoBusyStateAndTheButtonOpensNothingMeanwhile) {
    // The hold must exist before the screen is shown; otherwise the reply could arrive before the
    // checks on the waiting state.
    HeldReplies held("store_item");
    driver.emplace(support::ScreenDriver::show(
        platform::Storyboard::instantiate("MainPageStoryboard", "shopDetail")));
    // From here the request is known to be in flight. Without this the checks below could pass
    // merely because nothing had been sent yet.
    ASSERT_TRUE(held.waitUntilHeld());
    driver->runUntilIdle();
    EXPECT_FALSE(driver->isShowing("blur"));
    driver->tap("btnDownload");
    EXPECT_TRUE(driver->openedURLs().empty());
    held.release();
    driver->settle();
    // Counted after the release and settling, so an add that the early tap had merely queued until
    // the item arrived would be caught too.
    EXPECT_EQ(service().count("store_item_add"), 0u);
}

// The added value is kept as JSON rather than a string so that a case can send the wrong type.
struct StateCase {
    std::string name;
    json added;
    std::string title;
    std::string image;
};

// The parameter interface is mixed in beside the fixture because ShopTest already brings the
// GoogleTest base class; TestWithParam would add it a second time.
class ButtonStateTest : public DetailShopTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ButtonStateTest, AddOnlyWhenNotInTheListOtherwiseDownloadOpensTheAddress) {
    auto reply = item("0");
    reply["added"] = GetParam().added;
    service().on("store_item", Reply::json(reply));
    auto& screen = openItem();
    EXPECT_EQ(screen.text("btnDownload"), GetParam().title);
    EXPECT_EQ(buttonImage(), GetParam().image);
    // The tap is tried for Download alone: in the Add state it would send store_item_add and open
    // nothing.
    if (GetParam().title == "Download") {
        screen.tap("btnDownload").settle();
        EXPECT_EQ(screen.openedURLs(), std::vector<std::string>{kItemUrl});
        EXPECT_EQ(service().count("store_item_add"), 0u);
    }
}

// Nothing but the text "0" gives Add. The number 0 has the wrong type, so it is read as an empty
// string, which differs from "0" and ends up as Download, like the Empty case.
INSTANTIATE_TEST_SUITE_P(States, ButtonStateTest,
                         ::testing::Values(StateCase{"NotAdded", "0", "Add", "shop"},
                                           StateCase{"Added", "1", "Download", "download"},
                                           StateCase{"Other", "2", "Download", "download"},
                                           StateCase{"Empty", "", "Download", "download"},
                                           StateCase{"Mistyped", 0, "Download", "download"}),
                         ByName());

TEST_F(DetailShopTest, AnAddShowsTheBusyStateThenDownloadAndTheToast) {
    auto& screen = openItem();
    {
        // The inner scope bounds the hold. Leaving it lets the reply go, which the settle after it
        // depends on.
        HeldReplies held("store_item_add");
        screen.tap("btnDownload");
        ASSERT_TRUE(held.waitUntilHeld());
        screen.runUntilIdle();
        EXPECT_TRUE(screen.isShowing("blur"));
        EXPECT_TRUE(screen.isShowing("indicator"));
    }
    screen.settle();
    EXPECT_EQ(
        bodies("store_item_add"),
        (std::vector<json>{
            {{"req_type", "store_item_add"}, {"token", "tok"}, {"id", "15"}, {"app", "a7"}}}));
    EXPECT_FALSE(screen.isShowing("blur"));
    EXPECT_FALSE(screen.isShowing("indicator"));
    // The standing store_item reply still says added "0", so this change has to come from the
    // add's own reply; reading the item again would bring Add back.
    EXPECT_EQ(screen.text("btnDownload"), "Download");
    EXPECT_EQ(buttonImage(), "download");
    EXPECT_EQ(screen.text("toast"),
              "Application has been successfully added to your download list!");
    screen.tap("btnDownload").settle();
    EXPECT_EQ(screen.openedURLs(), std::vector<std::string>{kItemUrl});
    EXPECT_EQ(service().count("store_item_add"), 1u);
}

TEST_F(DetailShopTest, ARefusedAddLeavesAddForAnotherTry) {
    // The refusal is used up by the first add, and the second then meets the accepted reply from
    // SetUp. The toast shows the message with its closing newline and leaves out the numeric entry
    // "12".
    service().then("store_item_add", refused({"Allowance used up", "12"}));
    auto& screen = openItem();
    screen.tap("btnDownload").settle();
    EXPECT_EQ(screen.text("toast"), "Allowance used up\n");
    EXPECT_FALSE(screen.isShowing("blur"));
    EXPECT_EQ(screen.text("btnDownload"), "Add");
    screen.wait(5).tap("btnDownload").settle();
    EXPECT_EQ(service().count("store_item_add"), 2u);
    EXPECT_EQ(screen.text("btnDownload"), "Download");
}

// While the refused add renews its token the cover is gone, but the add is still under way: a
// tap then sends nothing, and the repeat goes out once.
TEST_F(DetailShopTest, AnAddRefusedForAnOldTokenIsSentAgainWithTheNewOne) {
    service().then("store_item_add", refused({"0004"}));
    auto& screen = openItem();
    {
        // Holding the login reply keeps the token renewal open long enough to tap during it. The
        // login count shows when that stage has been reached.
        support::HeldReplies token("login");
        screen.tap("btnDownload");
        ASSERT_TRUE(screen.runUntil([] { return service().count("login") == 1; }));
        ASSERT_FALSE(screen.isShowing("blur"));
        screen.tap("btnDownload");
    }
    screen.settle();
    auto adds = bodies("store_item_add");
    // Two adds are the refused one and its repeat; a send from the second tap would make three.
    // The size is asserted first because the next line indexes the second entry.
    ASSERT_EQ(adds.size(), 2u);
    // The repeat must be built with the renewed token, not resent with the old one.
    EXPECT_EQ(adds[1].at("token"), "fresh");
    EXPECT_EQ(screen.text("btnDownload"), "Download");
    EXPECT_FALSE(screen.isShowing("blur"));
}

TEST_F(DetailShopTest, AConnectionFailureOnTheAddTellsTheMemberToExit) {
    // The body claims success on purpose: status 500 must outweigh it, so the button stays on Add.
    service().then("store_item_add", Reply::json({{"ok", "true"}}, 500));
    auto& screen = openItem();
    screen.tap("btnDownload").settle();
    EXPECT_EQ(screen.text("toast"),
              "Can't connect to server! please check your internet connection.\n"
              "Please exit Application!");
    EXPECT_EQ(screen.text("btnDownload"), "Add");
}

// An empty userIdAfter means the stored user id has been cleared, which separates the signed-out
// cases from the one that keeps "15".
struct RestartCase {
    std::string name;
    std::string code;
    std::string screenAfter;
    std::string userIdAfter;
};

class RestartTest : public DetailShopTest, public ::testing::WithParamInterface<RestartCase> {};

// The splash screen ends on top, running its flow, and the item screen is gone.
TEST_P(RestartTest, EndsOnTheSplashScreenWithTheItemScreenGone) {
    service().on("store_item", refused({GetParam().code}));
    // The item screen is reached through a row of the shop list, so it lies on top of another
    // screen when the restart has to remove it.
    auto& screen = open("mainShopViewController");
    screen.tap("tableView/0/btnClick").settle();
    EXPECT_EQ(screen.screenName(), GetParam().screenAfter);
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), GetParam().userIdAfter);
    EXPECT_GE(service().count("login"), 1u);
    // Walks from the root through each presented controller, so an item screen left anywhere under
    // the splash screen is found, not just one on top.
    for (auto c = screen.window()->rootViewController(); c; c = c->presentedViewController())
        EXPECT_NE(c->className(), "DetailShopViewController");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RestartTest,
    ::testing::Values(RestartCase{"StillSignedIn", "0104", "SplashViewController", "15"},
                      RestartCase{"SignedOut", "0201", "SplashBtnViewController", ""},
                      RestartCase{"SignedOutToo", "0103", "SplashBtnViewController", ""}),
    ByName());

TEST_F(DetailShopTest, ThePicturesListShowsTheReplysPictures) {
    // The files must be served before the screen opens, because opening it starts the picture
    // reads.
    service().serveFiles(fixtureFolder());
    auto& screen = openItem();
    auto pictures = screen.find<platform::CollectionView>("collectionView");
    EXPECT_EQ(pictures->numberOfItemsInSection(0), 2);
    EXPECT_EQ(screen.text("collectionView/0/imageViewDetaill"), "png 4x3");
    EXPECT_EQ(screen.text("collectionView/1/imageViewDetaill"), "");  // not on the service
    EXPECT_EQ(screen.text("imageViewImage"), "png 4x3");
}

struct PictureCountCase {
    std::string name;
    json count;
    int shown;
};

class PictureCountTest : public DetailShopTest,
                         public ::testing::WithParamInterface<PictureCountCase> {};

TEST_P(PictureCountTest, ShowsNoMorePicturesThanItHolds) {
    auto reply = item("0");
    reply["image_list_count"] = GetParam().count;
    service().on("store_item", Reply::json(reply));
    auto& screen = openItem();
    EXPECT_EQ(screen.find<platform::CollectionView>("collectionView")->numberOfItemsInSection(0),
              GetParam().shown);
}

// The list keeps two entries throughout, and the smaller of count and list size wins: "9" gives 2
// and "1" gives 1. Text that is no number and negative values give 0, as does the number 2,
// because this key is taken as text alone.
INSTANTIATE_TEST_SUITE_P(Counts, PictureCountTest,
                         ::testing::Values(PictureCountCase{"Fewer", "1", 1},
                                           PictureCountCase{"MoreThanSent", "9", 2},
                                           PictureCountCase{"NotAWholeNumber", "two", 0},
                                           PictureCountCase{"Negative", "-1", 0},
                                           PictureCountCase{"ANumberIsNotTaken", 2, 0}),
                         ByName());

struct ItemAddressCase {
    std::string name;
    std::string url;
    bool opened;
};

class ItemAddressTest : public DetailShopTest,
                        public ::testing::WithParamInterface<ItemAddressCase> {};

// Every address that parses is opened, an application store's or an application's own too;
// only the schemes that would run code or read the phone's files are left alone.
TEST_P(ItemAddressTest, EveryAddressThatParsesOpensButScriptsDataAndFiles) {
    // Added "1" puts the button in its Download state. With "0" the tap would send an add and the
    // address would never be tried.
    auto reply = item("1");
    reply["url"] = GetParam().url;
    service().on("store_item", Reply::json(reply));
    auto& screen = openItem();
    screen.tap("btnDownload").settle();
    if (GetParam().opened)
        EXPECT_EQ(screen.openedURLs(), std::vector<std::string>{GetParam().url});
    else
        EXPECT_TRUE(screen.openedURLs().empty());
    EXPECT_EQ(service().count("store_item_add"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, ItemAddressTest,
    ::testing::Values(ItemAddressCase{"Https", "https://apps.example/maps.apk", true},
                      ItemAddressCase{"Http", "http://apps.example/maps.apk", true},
                      ItemAddressCase{"UpperCaseScheme", "HTTPS://apps.example/a", true},
                      ItemAddressCase{"ApplicationStore", "market://details?id=x", true},
                      ItemAddressCase{"ApplicationsOwn", "maps-app+v2.1:open/here", true},
                      ItemAddressCase{"NoHost", "https:///etc/passwd", true},
                      ItemAddressCase{"NotADoubleSlash", "https:apps.example", true},
                      ItemAddressCase{"File", "file:///etc/passwd", false},
                      ItemAddressCase{"FileInCapitals", "FILE:///etc/passwd", false},
                      ItemAddressCase{"Script", "javascript:alert(1)", false},
                      ItemAddressCase{"ScriptMixedCase", "JavaScript:alert(1)", false},
                      ItemAddressCase{"Data", "data:text/html,hi", false},
                      ItemAddressCase{"DataInCapitals", "DATA:text/html,hi", false},
                      ItemAddressCase{"NoScheme", "apps.example/a", false},
                      ItemAddressCase{"Space", "https://apps.example/a b", false},
                      ItemAddressCase{"Empty", "", false}),
    ByName());

// The picture's id and extension from the service stay one file name in the files folder: the
// read never reaches the endpoint or any other path of the service.
TEST_F(DetailShopTest, APicturesIdCannotLeaveTheFilesFolder) {
    service().serveFiles(fixtureFolder());
    auto reply = item("0");
    // These values hold characters with a meaning in an address. Unescaped, "?x=1" would become a
    // query, "#x" would be cut off as a fragment and the slashes would climb folders.
    reply["img_id"] = "../../api/index";
    reply["img_ext"] = "php?x=1";
    reply["image_list"] = {{{"img_id", "../attachment"}, {"img_ext", "png"}},
                           {{"img_id", "attachment"}, {"img_ext", "png#x"}}};
    service().on("store_item", Reply::json(reply));
    auto& screen = openItem();
    std::set<std::string> reads;
    for (const auto& request : service().requests())
        if (request.method == "GET") reads.insert(request.path);
    // The double hears each address with its escapes undone: one segment below the folder.
    EXPECT_EQ(reads, (std::set<std::string>{"/assets/files/../../api/index.php?x=1",
                                            "/assets/files/../attachment.png",
                                            "/assets/files/attachment.png#x"}));
    // Still one: the picture whose id points at the endpoint did not turn into a second call of
    // the operation.
    EXPECT_EQ(service().count("store_item"), 1u);
    EXPECT_EQ(screen.text("imageViewImage"), "");
    EXPECT_EQ(screen.text("collectionView/0/imageViewDetaill"), "");
}

// A picture's name keeps its dots as the file server has them; a name or extension that is a
// dot segment, or the empty pair, names no file, and nothing is asked for it.
TEST_F(DetailShopTest, PicturesKeepTheirDotsAndADotSegmentAsksForNothing) {
    auto reply = item("0");
    reply["img_id"] = "app2.v2";
    reply["img_ext"] = "png";
    // The count covers all four entries, so a missing request is due to the entry's name and not
    // to the count cutting the list short.
    reply["image_list_count"] = "4";
    reply["image_list"] = {{{"img_id", ".."}, {"img_ext", "png"}},
                           {{"img_id", "shot"}, {"img_ext", "."}},
                           {{"img_id", ""}, {"img_ext", ""}},
                           {{"img_id", "shot.1"}, {"img_ext", "tar.gz"}}};
    service().on("store_item", Reply::json(reply));
    auto& screen = openItem();
    // Cells are filled as they come into view, so the last entry, the one listed picture with a
    // usable name, has to be scrolled to before its read can be expected.
    screen.scroll("collectionView", 3).settle();
    // A multiset makes a file asked for twice fail the comparison, where a set would hide it.
    std::multiset<std::string> reads;
    for (const auto& request : service().requests())
        if (request.method == "GET") reads.insert(request.target);
    EXPECT_EQ(reads, (std::multiset<std::string>{"/assets/files/app2.v2.png",
                                                 "/assets/files/shot.1.tar.gz"}));
}

TEST_F(DetailShopTest, AnItemWithoutACostShowsTheCurrencyAlone) {
    auto reply = item("1");
    // A missing cost is read as empty text, and the label still appends " USDT", so the leading
    // space stays.
    reply.erase("cost");
    service().on("store_item", Reply::json(reply));
    EXPECT_EQ(openItem().text("labelCost"), " USDT");
}

}  // namespace
}  // namespace shoptest
