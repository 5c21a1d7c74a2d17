// The five paged lists (profits, withdrawals, transfers, shop, support) driven as a member uses
// them, against the double: how many pages reach the wire, and what their first pages show.

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/UrlSession.h"
#include "platform/ui/ListView.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ScriptedReplies.h"

using nlohmann::json;
using support::accepted;
using support::HeldReply;
using support::Reply;
using support::service;

namespace {

// One paged list: where it is, what it asks for and what its pages hold.
struct ListCase {
    std::string name;
    std::string reqType;
    int tab;                 // its tab on the main tab bar, -1 for a screen of its own
    std::string storyboard;  // the screen of its own
    std::string identifier;
    int firstPagesOnShowing;       // first-page requests when it is first shown
    int extraRows;                 // rows of its table that are no rows of the list
    std::string busy;              // the view that shows that it loads
    json pageMembers;              // what its pages carry besides the count and the rows
    std::function<json(int)> row;  // its n-th row as the service sends it
    // Makes the list ask for its first page once more while its first page is out (none for
    // a list that cannot).
    std::function<void(support::ScreenDriver&)> askAgain;
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.name;
}

// Pages the service claims to have: more than any member could page through.
const json kEndless = 1000000000000000000;

json rowsFrom(const ListCase& c, int first, int count) {
    json rows = json::array();
    for (int n = first; n < first + count; ++n) rows.push_back(c.row(n));
    return rows;
}

Reply page(const ListCase& c, const json& rows, const json& pageCount) {
    json body = c.pageMembers;
    body["page_count"] = pageCount;
    body["result_count"] = rows.size();
    body["result_table"] = rows;
    return accepted(body);
}

// Support asks for its first page again after a message has gone.
void sendMessage(support::ScreenDriver& screen) {
    screen.tap("btnSendClick");
}

std::vector<ListCase> fiveLists() {
    return {
        {"Profits",
         "profit",
         1,
         "",
         "",
         2,
         1,
         "spinner",
         {{"wallet", "50"}, {"total", "70"}},
         [](int n) {
             return json{{"date", "20200314153011"},
                         {"amount", "P" + std::to_string(n)},
                         {"detail_title", "Binary"},
                         {"detail_text", "Profit"}};
         },
         nullptr},
        {"Withdrawals",
         "withdrawal",
         -1,
         "WithdrawalStoryboard",
         "withdrawalViewController",
         1,
         0,
         "spinner",
         {{"wallet", "250.5"}, {"minimum", "0"}},
         [](int n) {
             return json{{"date", "20261101093005"},
                         {"amount", std::to_string(n)},
                         {"type", "ERC20"},
                         {"status", "Done"},
                         {"payment", "tx"}};
         },
         nullptr},
        {"Transfers",
         "transfer",
         -1,
         "SendStoryboard",
         "sendViewController",
         1,
         0,
         "spinner",
         {{"wallet", "250.5"}, {"minimum", "0"}},
         [](int n) {
             return json{{"date", "20261101093005"}, {"amount", std::to_string(n)}, {"user", "17"}};
         },
         nullptr},
        {"Shop",
         "store_list",
         3,
         "",
         "",
         2,
         0,
         "spinner",
         {{"maximum", 100}, {"downloaded", 40}},
         [](int n) {
             const std::string id = std::to_string(n);
             return json{{"id", id},     {"title", "App " + id}, {"size", "2 MB"},  {"cost", 10},
                         {"added", "0"}, {"img_id", "p" + id},   {"img_ext", "png"}};
         },
         nullptr},
        {"Support", "ticket", 4, "", "", 1, 0, "indicator", json::object(),
         [](int n) {
             return json{{"date", "20240102030405"},
                         {"name", "Support"},
                         {"text", "Message " + std::to_string(n)},
                         {"seen", "1"},
                         {"attach_img_id", ""},
                         {"attach_img_ext", ""}};
         },
         sendMessage},
    };
}

// The lists' screens, signed in.
class ListScreensTest : public SignedInTest {
  protected:
    void SetUp() override {
        SignedInTest::SetUp();
        service().on("ticket_send", accepted());
    }

    // Shows the list's screen, without waiting for its replies.
    support::ScreenDriver& open(const ListCase& c) {
        return showScreen(c.tab, c.storyboard, c.identifier);
    }

    std::vector<std::string> pagesAsked(const ListCase& c) {
        std::vector<std::string> pages;
        for (const auto& body : support::bodies(c.reqType)) pages.push_back(body.value("page", ""));
        return pages;
    }
    int listRows(const ListCase& c) {
        return driver->find<platform::ListView>("tableView")->totalItems() - c.extraRows;
    }
    // Only the held request is out: every other exchange has been handled.
    static bool onlyOneExchangeOut() { return platform::UrlSession::shared().inFlight() == 1; }
};

class PagedScreensTest : public ListScreensTest, public ::testing::WithParamInterface<ListCase> {};

// A further page without rows is the last one asked for, whatever page total the service
// claims: the reload it causes asks for nothing more (and, in the shop, reads no pictures
// over and over).
TEST_P(PagedScreensTest, AFurtherPageWithoutRowsEndsThePaging) {
    const auto& c = GetParam();
    // The first pages of a showing, each answered with one row once all of them are out (and
    // their answers chosen), so that they are one list and page 2 meets the empty answer.
    std::vector<std::unique_ptr<HeldReply>> firstPages;
    for (int i = 0; i < c.firstPagesOnShowing; ++i) {
        firstPages.push_back(std::make_unique<HeldReply>(page(c, rowsFrom(c, 1, 1), kEndless)));
        service().then(c.reqType, firstPages.back()->reply());
    }
    HeldReply empty(page(c, json::array(), kEndless));
    service().then(c.reqType, empty.reply());
    service().on(c.reqType, page(c, json::array(), kEndless));
    open(c);
    ASSERT_TRUE(driver->runUntil([&] {
        return std::all_of(firstPages.begin(), firstPages.end(),
                           [](const auto& held) { return held->isChosen(); });
    }));
    for (auto& held : firstPages) held->release();
    // The one row shown asks for page 2 at once; it is answered once the first pages are in.
    ASSERT_TRUE(driver->runUntil([&] { return empty.isChosen() && onlyOneExchangeOut(); }));
    empty.release();
    // Quiescent: nothing is asked for and no picture is read any more.
    driver->settle();

    std::vector<std::string> expected(static_cast<std::size_t>(c.firstPagesOnShowing), "1");
    expected.push_back("2");
    EXPECT_EQ(pagesAsked(c), expected);
    EXPECT_EQ(listRows(c), 1);
    EXPECT_TRUE(driver->isShowing("tableView"));
    EXPECT_FALSE(driver->isShowing(c.busy));
}

// ---------------------------------------------------------------------------
// Two first pages of one list, one good and one refused, answered in either order: each reply
// is handled as it arrives, the good page shows and the refusal shows its message.

// The lists that can have two first pages out at once: the two of a first showing, or one
// asked for again while the first is out. (A wallet screen sends its request only once its
// first page is in, and the request's first page then starts a new list.)
std::vector<ListCase> listsAskedTwice() {
    std::vector<ListCase> lists;
    for (const auto& c : fiveLists())
        if (c.firstPagesOnShowing > 1 || c.askAgain) lists.push_back(c);
    return lists;
}

class FirstPagesTest : public ListScreensTest,
                       public ::testing::WithParamInterface<std::tuple<ListCase, bool>> {};

TEST_P(FirstPagesTest, AGoodFirstPageShowsWhateverTheOtherBrings) {
    const auto& [c, goodFirst] = GetParam();
    HeldReply good(page(c, rowsFrom(c, 1, 3), 1));
    HeldReply refusal(support::refused({"Busy", "5"}));
    service().then(c.reqType, good.reply());
    service().then(c.reqType, refusal.reply());
    open(c);
    if (c.firstPagesOnShowing < 2) {
        // Its first page is still out when the list is asked for again.
        ASSERT_TRUE(good.waitUntilChosen());
        c.askAgain(*driver);
    }
    ASSERT_TRUE(driver->runUntil([&] { return good.isChosen() && refusal.isChosen(); }));
    const std::string refusedToast = "toast \"Busy\\n\"";

    HeldReply& first = goodFirst ? good : refusal;
    HeldReply& second = goodFirst ? refusal : good;
    first.release();
    ASSERT_TRUE(driver->runUntil(onlyOneExchangeOut));
    driver->runUntilIdle();
    if (goodFirst) {
        EXPECT_TRUE(driver->isShowing("tableView"));
        EXPECT_EQ(listRows(c), 3);
    } else {
        EXPECT_NE(driver->dump().find(refusedToast), std::string::npos) << driver->dump();
        EXPECT_TRUE(driver->isShowing(c.busy));
        EXPECT_FALSE(driver->isShowing("tableView"));
    }

    second.release();
    driver->settle();
    EXPECT_TRUE(driver->isShowing("tableView"));
    EXPECT_FALSE(driver->isShowing(c.busy));
    EXPECT_EQ(listRows(c), 3);
    EXPECT_NE(driver->dump().find(refusedToast), std::string::npos) << driver->dump();
    EXPECT_EQ(pagesAsked(c), (std::vector<std::string>{"1", "1"}));
}

INSTANTIATE_TEST_SUITE_P(Lists, PagedScreensTest, ::testing::ValuesIn(fiveLists()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Lists, FirstPagesTest,
                         ::testing::Combine(::testing::ValuesIn(listsAskedTwice()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) ? "GoodPageFirst" : "RefusalFirst");
                         });

}  // namespace
