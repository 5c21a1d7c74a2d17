// What the withdrawal and transfer screens do alike: the card, the paged history and its
// popups, the amount tests, the busy state of a request and the reply ladder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "WalletTest.h"
#include "app/screen/TemplateScreens.h"
#include "app/shell/StoredSettings.h"
#include "app/wallet/WalletScreen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"

namespace wallettest {
namespace {

// The count comes from the table itself, so rows outside the visible part are included. The table
// must exist on the screen, since the result of the lookup is used without a test.
int rowsOf(support::ScreenDriver& screen) {
    return screen.find<platform::TableView>("tableView")->numberOfRowsInSection(0);
}

// The whole body is compared with ==, so a missing or an extra field fails a test as surely as a
// wrong value. Page and offset are texts, not numbers: page one is "1".
json pageBody(const std::string& reqType, const std::string& page,
              const std::string& token = kToken) {
    return {{"req_type", reqType},
            {"token", token},
            {"id", kMemberId},
            {"page", page},
            {"offset", "10"}};
}

// The pages asked for, in order.
std::vector<std::string> pagesAsked(const WalletCase& c) {
    // A body without a page adds "?" to the list, so the comparison fails and shows where it
    // happened instead of throwing.
    std::vector<std::string> pages;
    for (const auto& body : bodies(c.pageType)) pages.push_back(body.value("page", "?"));
    return pages;
}

// The screen's rows as its table asks for them (the member cannot reach a hidden table).
std::shared_ptr<WalletScreen> walletScreenOf(support::ScreenDriver& screen) {
    return screen.topController<WalletScreen>();
}

// The page's reply is held back so that the loading state can be looked at for as long as needed.
// show() is used rather than open(), because open() settles the screen and here the first checks
// come before the answer.
TEST_P(BothScreensTest, TheCardLoadsThenShowsTheWalletAndTheMinimum) {
    const auto& c = GetParam();
    service().on(c.pageType, historyPage(c, 1, 0, 10));
    HeldReplies held(c.pageType);
    auto screen = show(c);
    // First the request must have reached the service, then the main thread finishes what it has
    // to do. Only after both steps is the loading state complete and stable.
    ASSERT_TRUE(held.waitUntilHeld());
    screen.runUntilIdle();
    EXPECT_EQ(screen.text(c.balance), "Loading ...");
    EXPECT_EQ(screen.text("minimumAmount"), "Loading ...");
    EXPECT_TRUE(screen.isShowing("spinner"));
    EXPECT_FALSE(screen.isShowing("tableView"));
    EXPECT_FALSE(screen.isShowing(c.heading));
    EXPECT_FALSE(screen.isShowing("blur"));
    EXPECT_EQ(screen.text(c.button), c.buttonTitle);
    EXPECT_EQ(bodies(c.pageType), std::vector<json>{pageBody(c.pageType, "1")});

    held.release();
    screen.settle();
    EXPECT_EQ(screen.text(c.balance), "250.5 USDT");
    EXPECT_EQ(screen.text("minimumAmount"), "Amount (minimum 10 USDT)");
    EXPECT_FALSE(screen.isShowing("spinner"));
    EXPECT_TRUE(screen.isShowing("tableView"));
    EXPECT_TRUE(screen.isShowing(c.heading));
    EXPECT_EQ(rowsOf(screen), 10);
}

TEST_P(BothScreensTest, ARowShowsItsAmountAndDate) {
    const auto& c = GetParam();
    auto screen = openLoaded(c);
    // The expected values follow from the row number: row 0 shows "0.5" and 2026-11-01, row 3
    // shows "3.5" and 2026-11-04. Two rows tell a cell that uses its own row from one that repeats
    // the first.
    for (int row : {0, 3}) {
        const std::string cell = "tableView/" + std::to_string(row) + "/";
        EXPECT_EQ(screen.text(cell + "btnTitle1"), "Amount");
        EXPECT_EQ(screen.text(cell + "btnDetail1"), shownValue(c, row, "amount"));
        EXPECT_EQ(screen.text(cell + "btnTitle2"), "Date");
        EXPECT_EQ(screen.text(cell + "btnDetail2"), shownDate(row));
    }
}

TEST_P(BothScreensTest, PagesThroughTheHistoryToTheEndAndNoFurther) {
    const auto& c = GetParam();
    // The two queued replies serve pages 1 and 2 in that order, and the standing one serves page
    // 3. Page 2 carries 999 as wallet and minimum, so the balance check further down would fail if
    // a further page wrote to the card.
    service().then(c.pageType, historyPage(c, 3, 0, 10));
    service().then(c.pageType, historyPage(c, 3, 10, 10, "999", "999"));
    service().on(c.pageType, historyPage(c, 3, 20, 10));
    auto screen = open(c);
    auto table = screen.find<platform::TableView>("tableView");
    // The display tells a member looking past the rows that scrolling brings more.
    EXPECT_TRUE(table->loadsMoreRows());

    // The last row asks for the next page; the history loads meanwhile.
    screen.command("scroll tableView 9");
    screen.settle();
    EXPECT_EQ(pagesAsked(c), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(bodies(c.pageType)[1], pageBody(c.pageType, "2"));
    ASSERT_EQ(rowsOf(screen), 20);
    EXPECT_TRUE(table->loadsMoreRows());
    // A further page leaves the card alone.
    EXPECT_EQ(screen.text(c.balance), "250.5 USDT");
    screen.command("scroll tableView 19");
    screen.settle();
    EXPECT_EQ(pagesAsked(c), (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_EQ(rowsOf(screen), 30);
    EXPECT_FALSE(table->loadsMoreRows());

    // Row 29 is the last of page 3 of 3, so showing it must not send a fourth request. Its amount
    // is "29.5". Row 26 gives 2026-11-27, which shows that the rows of the last page were appended
    // in order.
    screen.scroll("tableView", 29).settle();
    EXPECT_EQ(service().count(c.pageType), 3u);
    EXPECT_EQ(screen.text("tableView/29/btnDetail1"), shownValue(c, 29, "amount"));
    EXPECT_EQ(screen.text("tableView/26/btnDetail2"), shownDate(26));
}

// The reply says there is one page in all, so reaching row 9, the last one, leaves the request
// count at 1. A full page of ten is no sign that more follows.
TEST_P(BothScreensTest, OnePageOfTenAsksForNothingMore) {
    const auto& c = GetParam();
    auto screen = openLoaded(c);
    screen.scroll("tableView", 9).settle();
    EXPECT_EQ(service().count(c.pageType), 1u);
    EXPECT_TRUE(screen.isShowing("tableView"));
}

TEST_P(BothScreensTest, TheTableNeverShowsMoreRowsThanItHolds) {
    const auto& c = GetParam();
    // The reply's own count against the rows the table may show. Three rows are sent in each case:
    // a count of 12 is cut to 3, a count of 2 hides the third row, and a negative, textual,
    // fractional or absent count gives none.
    struct Count {
        json count;  // null: no count at all
        int rows;
    };
    for (const auto& [count, rows] : {Count{12, 3}, Count{2, 2}, Count{0, 0}, Count{-4, 0},
                                      Count{"3", 0}, Count{2.5, 0}, Count{nullptr, 0}}) {
        SCOPED_TRACE(count.dump());
        json body = {{"ok", "true"},
                     {"wallet", "250.5"},
                     {"minimum", "10"},
                     {"page_count", 1},
                     {"result_table", historyRows(c, 0, 3)}};
        // A null count leaves the key out of the body altogether, which is not the same as sending
        // a null under it.
        if (!count.is_null()) body["result_count"] = count;
        // The service starts afresh for each case, so the count of one page request at the end of
        // the loop belongs to this case alone.
        service().reset();
        service().on(c.pageType, Reply::json(body));
        auto screen = open(c);
        ASSERT_EQ(rowsOf(screen), rows);
        if (rows > 0) {
            screen.scroll("tableView", rows - 1).settle();
            // Opening the popup from the last counted row proves that there is data behind it.
            // With a count of 12 that is row 2, the last of the three rows sent.
            screen.tap("tableView/" + std::to_string(rows - 1) + "/btnMore").settle();
            EXPECT_EQ(screen.screenName(), "PopupViewController");
        }
        EXPECT_EQ(service().count(c.pageType), 1u);
    }
}

// All six buttons are tapped on row 2, not row 0, so a popup that always took the first row would
// show 0.5 instead of 2.5.
TEST_P(BothScreensTest, EachOfTheSixRowButtonsOpensThatRowsPopup) {
    const auto& c = GetParam();
    auto screen = openLoaded(c);
    for (const char* button :
         {"btnMore", "btnPurpleIcon", "btnTitle1", "btnDetail1", "btnTitle2", "btnDetail2"}) {
        SCOPED_TRACE(button);
        screen.tap(std::string("tableView/2/") + button).settle();
        ASSERT_EQ(screen.screenName(), "PopupViewController");
        EXPECT_EQ(screen.text("titleLabel"), c.popupHeading);
        // The popup has six title and detail pairs. A withdrawal fills five and a transfer three,
        // so the pairs left over, 6 or 4 to 6, must be hidden rather than left empty on display.
        for (std::size_t i = 0; i < 6; ++i) {
            const std::string n = std::to_string(i + 1);
            if (i < c.popupRows.size()) {
                EXPECT_EQ(screen.text("title" + n), c.popupRows[i].first);
                EXPECT_EQ(screen.text("detail" + n), shownValue(c, 2, c.popupRows[i].second));
            } else {
                EXPECT_FALSE(screen.isShowing("title" + n));
                EXPECT_FALSE(screen.isShowing("detail" + n));
            }
        }
        // The popup must be gone before the next button is tried, as that button lies on the
        // wallet screen beneath it.
        screen.tap("btnHide").settle();
        ASSERT_EQ(screen.screenName(), c.screen);
    }
}

TEST_P(BothScreensTest, ARowWithoutAKeyShowsNoValueForIt) {
    const auto& c = GetParam();
    // The row loses its amount and gets a date of the wrong type. The rest of it must survive, and
    // both gaps must show as empty text in the cell.
    json row = historyRow(c, 0);
    row.erase("amount");
    row["date"] = 20261201;  // not a text: the row is kept without it
    service().on(c.pageType, accepted({{"wallet", "250.5"},
                                       {"minimum", "10"},
                                       {"page_count", 1},
                                       {"result_count", 1},
                                       {"result_table", json::array({row})}}));
    auto screen = open(c);
    EXPECT_EQ(screen.text("tableView/0/btnDetail1"), "");
    EXPECT_EQ(screen.text("tableView/0/btnDetail2"), "");
    screen.tap("tableView/0/btnMore").settle();
    ASSERT_EQ(screen.screenName(), "PopupViewController");
    // On both screens the first popup line is the date and the second the amount, the two values
    // spoilt above. Their titles stay while their details are hidden, and the third line shows
    // that later values do not move up.
    EXPECT_EQ(screen.text("title1"), c.popupRows[0].first);
    EXPECT_FALSE(screen.isShowing("detail1"));
    EXPECT_EQ(screen.text("title2"), c.popupRows[1].first);
    EXPECT_FALSE(screen.isShowing("detail2"));
    EXPECT_EQ(screen.text("detail3"), shownValue(c, 0, c.popupRows[2].second));
}

// A refusal of page 1 shows its message but does not turn the screen into an empty history: the
// spinner stays, and the table and its heading stay hidden. The card keeps its loading texts,
// since no values have arrived.
TEST_P(BothScreensTest, AFailedFirstPageKeepsTheHistoryLoading) {
    const auto& c = GetParam();
    service().on(c.pageType, refused({"Try again soon", "5"}));
    auto screen = open(c);
    EXPECT_EQ(screen.text("toast"), "Try again soon\n");
    EXPECT_TRUE(screen.isShowing("spinner"));
    EXPECT_FALSE(screen.isShowing("tableView"));
    EXPECT_FALSE(screen.isShowing(c.heading));
    EXPECT_EQ(screen.text(c.balance), "Loading ...");
    EXPECT_EQ(screen.text("minimumAmount"), "Loading ...");
}

TEST_P(BothScreensTest, ARequestShowsItIsBusyThenReloadsTheHistoryFromPageOne) {
    const auto& c = GetParam();
    service().then(c.pageType, historyPage(c, 2, 0, 10));
    // This standing reply serves two requests: page 2 after the scroll, and page 1 again after the
    // accepted request. The first use makes 10 + 2 = 12 rows. The second must replace them and
    // leave 2, with the new wallet of 230.5.
    service().on(c.pageType, historyPage(c, 1, 50, 2, "230.5"));
    service().on(c.requestType, accepted());
    auto screen = open(c);
    screen.command("scroll tableView 9");
    screen.settle();
    ASSERT_EQ(rowsOf(screen), 12);
    // The amount has a leading and a trailing zero so that the body shows whether the typed text
    // is sent unchanged. A screen that sent the parsed number would send "20" and fail.
    fillRequest(screen, c, "020.0");

    {
        // The hold lasts for this block only, and the reply goes out when it ends. The tap is
        // therefore not settled here, as the busy state exists only while the request is
        // unanswered.
        HeldReplies held(c.requestType);
        screen.tap(c.button);
        ASSERT_TRUE(held.waitUntilHeld());
        screen.runUntilIdle();
        EXPECT_TRUE(screen.isShowing("blur"));
        EXPECT_TRUE(screen.isShowing("spinner"));
        EXPECT_EQ(screen.text(c.button), "Loading ...");
        json expected = {
            {"req_type", c.requestType}, {"token", kToken}, {"id", kMemberId}, {"amount", "020.0"}};
        expected.update(c.otherFields);
        EXPECT_EQ(bodies(c.requestType), std::vector<json>{expected});
    }
    screen.settle();
    EXPECT_FALSE(screen.isShowing("blur"));
    EXPECT_EQ(screen.text(c.button), c.buttonTitle);
    EXPECT_EQ(screen.text("toast"), "Your request has been send successfully!");
    // The last "1" is the reload. It starts over from page one although two pages had been loaded,
    // so the page counter must be set back along with the rows.
    EXPECT_EQ(pagesAsked(c), (std::vector<std::string>{"1", "2", "1"}));
    EXPECT_EQ(rowsOf(screen), 2);
    EXPECT_EQ(screen.text("tableView/0/btnDetail1"), shownValue(c, 50, "amount"));
    EXPECT_EQ(screen.text(c.balance), "230.5 USDT");
    // Success does not clear the form: the amount and the other typed fields keep their texts.
    EXPECT_EQ(screen.text(c.amountField), "020.0");
    for (const auto& [field, text] : c.otherTyped) EXPECT_EQ(screen.text(field), text);
}

TEST_P(BothScreensTest, ARefusedRequestEndsTheBusyStateAndShowsTheMessage) {
    const auto& c = GetParam();
    service().on(c.requestType, refused({"Not now", "17"}));
    auto screen = openLoaded(c);
    fillRequest(screen, c, "20");
    screen.tap(c.button).settle();
    EXPECT_FALSE(screen.isShowing("blur"));
    EXPECT_FALSE(screen.isShowing("spinner"));
    EXPECT_EQ(screen.text(c.button), c.buttonTitle);
    EXPECT_EQ(screen.text("toast"), "Not now\n");
    // Only an accepted request reloads the history. After a refusal the single page request made
    // on opening remains the only one.
    EXPECT_EQ(service().count(c.pageType), 1u);
}

// Before the card's first good page (or after it failed) the wallet and the minimum are not
// known: every amount, "0" too, meets the wallet's message and nothing is sent.
TEST_P(BothScreensTest, NothingIsSentBeforeTheWalletAndMinimumAreKnown) {
    const auto& c = GetParam();
    const std::string more = "The amount you entered is more than your available wallet inventory!";
    // One refused page covers both situations: while it is held nothing has arrived, and once it
    // is released the load has failed. The request itself would be accepted, so only the screen's
    // own amount test can stop it.
    service().then(c.pageType, refused({"Try again soon", "5"}));
    service().on(c.requestType, accepted());
    HeldReplies held(c.pageType);
    auto screen = show(c);
    ASSERT_TRUE(held.waitUntilHeld());
    // Zero is the telling amount. If an unknown wallet were taken as 0, "0.01" would still be too
    // much, but "0" and "0.0" would not, and they would miss the wallet's message.
    for (const char* amount : {"0.01", "0", "0.0"}) {
        fillRequest(screen, c, amount);
        screen.tap(c.button);
        EXPECT_EQ(screen.text("toast"), more) << amount;
        // Moving the clock on takes the toast away. Without this the next pass could read the
        // message left by the previous amount and succeed for the wrong reason.
        screen.advance(5);
    }
    held.release();
    screen.settle();
    ASSERT_EQ(screen.text("toast"), "Try again soon\n");
    screen.advance(5);
    // Only the amount is typed again, because the other fields still hold what fillRequest put
    // there.
    screen.type(c.amountField, "0").tap(c.button).settle();
    EXPECT_EQ(screen.text("toast"), more);
    EXPECT_EQ(service().count(c.requestType), 0u);
}

// The card reloads after each request: until the new page answers, the amount is tested
// against the wallet and the minimum of the last good page, and a good one is sent.
TEST_P(BothScreensTest, TheLastWalletAndMinimumHoldWhileTheCardReloads) {
    const auto& c = GetParam();
    service().on(c.pageType, historyPage(c, 1, 0, 10));  // wallet 250.5, minimum 10
    service().on(c.requestType, accepted());
    auto screen = open(c);
    // The hold begins after the screen has opened, so the first page is already answered and its
    // values are known. Only the reload that follows the request is kept waiting.
    HeldReplies reload(c.pageType);
    fillRequest(screen, c, "20");
    screen.tap(c.button);
    // The request's reply is handled on the main thread, which then asks for the reload.
    ASSERT_TRUE(screen.runUntil([&] { return service().count(c.pageType) == 2; }));
    screen.runUntilIdle();
    ASSERT_EQ(screen.text(c.balance), "Loading ...");
    screen.advance(5);

    // Amounts just outside the last known limits: 250.51 is a hundredth above the wallet of 250.5,
    // and 9.99 a hundredth below the minimum of 10. Each must meet its own message, which shows
    // that both limits are still in force.
    struct Try {
        const char* amount;
        const char* toast;
    };
    for (const auto& attempt :
         {Try{"250.51", "The amount you entered is more than your available wallet inventory!"},
          Try{"9.99", "Your available wallet inventory is less than cash out limit!"}}) {
        screen.type(c.amountField, attempt.amount).tap(c.button);
        EXPECT_EQ(screen.text("toast"), attempt.toast) << attempt.amount;
        screen.advance(5);
    }
    {
        // Held, so that no reply's toast can come before the check.
        HeldReplies second(c.requestType);
        screen.type(c.amountField, "20").tap(c.button);
        // The number counts every request of this type in the test, not those made since the hold
        // began. The first request was answered earlier, so this one is the second.
        ASSERT_TRUE(second.waitUntilHeld(2));
        EXPECT_FALSE(screen.isShowing("toast")) << screen.text("toast");
    }
    EXPECT_EQ(bodies(c.requestType).at(1).at("amount"), "20");
    // The reload had to stay out until here, or the amounts above would have been tested against
    // the new page's values.
    reload.release();
    screen.settle();
    EXPECT_EQ(service().count(c.requestType), 2u);
}

// The same while the reload asks again with a renewed token.
TEST_P(BothScreensTest, TheLastWalletAndMinimumHoldWhileARenewedTokenReloadsTheCard) {
    const auto& c = GetParam();
    // The replies are used in the order they are queued: the first load, the refusal of the
    // reload, and its held repeat. The last line is a standing reply for the reload after the
    // second request.
    service().then(c.pageType, historyPage(c, 1, 0, 10));  // wallet 250.5, minimum 10
    service().then(c.pageType, refused({"0004"}));
    HeldReply repeated(historyPage(c, 1, 0, 10));
    service().then(c.pageType, repeated.reply());
    service().on(c.pageType, historyPage(c, 1, 0, 10));
    service().on(c.requestType, accepted());
    auto screen = open(c);
    fillRequest(screen, c, "20");
    screen.tap(c.button);
    // Once the repeat's reply has been picked, the token has been renewed and the page asked for
    // again. The single login checked below confirms it, and the card is still loading at this
    // point.
    ASSERT_TRUE(screen.runUntil([&] { return repeated.isChosen(); }));
    screen.runUntilIdle();
    ASSERT_EQ(service().count("login"), 1u);
    ASSERT_EQ(screen.text(c.balance), "Loading ...");
    screen.advance(5);

    {
        // Held, so that no reply's toast can come before the check.
        HeldReplies second(c.requestType);
        screen.type(c.amountField, "20").tap(c.button);
        ASSERT_TRUE(second.waitUntilHeld(2));
        EXPECT_FALSE(screen.isShowing("toast")) << screen.text("toast");
    }
    repeated.release();
    screen.settle();
    EXPECT_EQ(service().count(c.requestType), 2u);
    EXPECT_EQ(screen.text(c.balance), "250.5 USDT");
}

// The wallet and minimum as texts, just as the service sends them. The name is appended to the
// screen's name to form the test name, so it needs to be unique and made of letters, digits or
// underscores.
struct CardValues {
    std::string name;
    std::string wallet;
    std::string minimum;
};

// Each card is tried on each screen, so the parameter is a pair of the two.
class CardValuesTest : public WalletTest,
                       public ::testing::WithParamInterface<std::tuple<WalletCase, CardValues>> {};

// A wallet or minimum that reads as no finite number leaves the card unknown.
TEST_P(CardValuesTest, AWalletOrMinimumThatIsNoNumberSendsNothing) {
    const auto& [c, card] = GetParam();
    service().on(c.pageType, historyPage(c, 1, 0, 1, card.wallet, card.minimum));
    service().on(c.requestType, accepted());
    auto screen = open(c);
    // The card shows the received text even where it cannot be used as a number: "plenty" gives
    // "plenty USDT" and an empty wallet gives " USDT". Display and amount test are separate
    // matters.
    EXPECT_EQ(screen.text(c.balance), card.wallet + " USDT");
    EXPECT_EQ(screen.text("minimumAmount"), "Amount (minimum " + card.minimum + " USDT)");
    // Both amounts get the wallet's message even when the minimum is the unreadable value. With a
    // good wallet of 250.5, an amount of 1 would otherwise pass the wallet test, so one bad value
    // makes the whole card unknown.
    for (const char* amount : {"1", "0.0"}) {
        fillRequest(screen, c, amount);
        screen.tap(c.button).settle();
        EXPECT_EQ(screen.text("toast"),
                  "The amount you entered is more than your available wallet inventory!")
            << amount;
        screen.advance(5);
    }
    EXPECT_EQ(service().count(c.requestType), 0u);
}

// Two screens with five cards make ten tests, named like WithdrawalWalletEmpty. 1e999 is well
// formed but exceeds the range of a double (about 1.8e308), so it must count as unreadable, not as
// an endless wallet.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardValuesTest,
    ::testing::Combine(::testing::ValuesIn(bothScreens()),
                       ::testing::Values(CardValues{"WalletNoNumber", "plenty", "0"},
                                         CardValues{"WalletEmpty", "", "0"},
                                         CardValues{"WalletBeyondADouble", "1e999", "0"},
                                         CardValues{"MinimumNoNumber", "250.5", "none"},
                                         CardValues{"MinimumBeyondADouble", "250.5", "1e999"})),
    [](const auto& test) { return std::get<0>(test.param).name + std::get<1>(test.param).name; });

TEST_P(BothScreensTest, TheBackButtonClosesTheScreen) {
    const auto& c = GetParam();
    service().on(c.pageType, historyPage(c, 1, 0, 2));
    auto screen = support::ScreenDriver::show(platform::Storyboard::instantiate<ViewController2>(
        "MainPageStoryboard", "viewController2"));
    // The wallet screen is presented on top of another one, because closing it can only be
    // observed if there is a screen to come back to.
    screen.topController<ViewController2>()->present(
        platform::Storyboard::instantiate(c.storyboard, c.identifier), true);
    screen.settle();
    ASSERT_EQ(screen.screenName(), c.screen);
    screen.tap("btnBackClick").settle();
    EXPECT_EQ(screen.screenName(), "ViewController2");
}

// ---------------------------------------------------------------------------
// Paging that a member's scrolling cannot upset

TEST_P(BothScreensTest, OneFurtherPageAtATime) {
    const auto& c = GetParam();
    service().then(c.pageType, historyPage(c, 5, 0, 10));
    service().on(c.pageType, historyPage(c, 5, 10, 10));
    auto screen = open(c);
    auto wallet = walletScreenOf(screen);
    auto table = screen.find<platform::TableView>("tableView");
    {
        HeldReplies held(c.pageType);
        // The last row is asked for again and again while its next page is out.
        for (int i = 0; i < 3; ++i) wallet->cellForRowAt(*table, platform::IndexPath(9));
        ASSERT_TRUE(held.waitUntilHeld(2));
        screen.runUntilIdle();
        // Two in all: the page loaded on opening and one further page. Had each call sent its own,
        // the count would be 4 and the same rows could be appended more than once.
        EXPECT_EQ(service().count(c.pageType), 2u);
    }
    screen.settle();
    EXPECT_EQ(pagesAsked(c), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(rowsOf(screen), 20);
}

TEST_P(BothScreensTest, NoFurtherPageWhileAFirstPageIsOut) {
    const auto& c = GetParam();
    service().on(c.pageType, historyPage(c, 5, 0, 10));
    service().on(c.requestType, accepted());
    auto screen = open(c);
    auto wallet = walletScreenOf(screen);
    auto table = screen.find<platform::TableView>("tableView");
    fillRequest(screen, c, "20");
    {
        // The reload is kept unanswered while the old last row is asked for. Page 2 would belong
        // to the history being replaced, so the call must send nothing, and it must not be caught
        // up on after the reload either.
        HeldReplies held(c.pageType);
        screen.tap(c.button);
        // The reload after the request.
        ASSERT_TRUE(screen.runUntil([&] { return service().count(c.pageType) == 2; }));
        wallet->cellForRowAt(*table, platform::IndexPath(9));
        screen.runUntilIdle();
    }
    screen.settle();
    EXPECT_EQ(pagesAsked(c), (std::vector<std::string>{"1", "1"}));
}

TEST_P(BothScreensTest, AFurtherPageAskedBeforeANewFirstPageIsDropped) {
    const auto& c = GetParam();
    service().then(c.pageType, historyPage(c, 3, 0, 10));
    // Only this one reply is held, not every reply of the page type as elsewhere, because the
    // reload must be answered while page 2 is still waiting.
    HeldReply heldSecond(historyPage(c, 3, 10, 10));
    service().then(c.pageType, heldSecond.reply());
    service().on(c.pageType, historyPage(c, 1, 100, 2));
    service().on(c.requestType, accepted());
    auto screen = open(c);
    fillRequest(screen, c, "20");
    screen.command("scroll tableView 9");
    ASSERT_TRUE(heldSecond.waitUntilChosen());
    // Page 2 is answered after the first page that the request's success asks for.
    screen.tap(c.button);
    ASSERT_TRUE(screen.runUntil([&] { return screen.isShowing("tableView/1/btnDetail1"); }));
    // The outdated page 2 arrives last. If it were accepted, its ten rows would be added to the
    // new two and make 12. The result must stay at 2, with rows 100 and 101 showing "100.5" and
    // "101.5".
    heldSecond.release();
    screen.settle();
    EXPECT_EQ(pagesAsked(c), (std::vector<std::string>{"1", "2", "1"}));
    EXPECT_EQ(rowsOf(screen), 2);
    EXPECT_EQ(screen.text("tableView/0/btnDetail1"), shownValue(c, 100, "amount"));
    EXPECT_EQ(screen.text("tableView/1/btnDetail1"), shownValue(c, 101, "amount"));
    EXPECT_FALSE(screen.isShowing("spinner"));
}

// ---------------------------------------------------------------------------
// The reply ladder, by tag

// While the refused request renews its token the cover is gone, but the request is still
// under way: a tap then sends nothing, and the repeat goes out once, with the texts of then.
TEST_P(BothScreensTest, ARenewedTokenRepeatsTheRequestWithTheCurrentTexts) {
    const auto& c = GetParam();
    service().then(c.requestType, refused({"0003"}));
    service().on(c.requestType, accepted());
    auto screen = openLoaded(c);
    fillRequest(screen, c, "20");
    {
        // Holding the login keeps the screen between the refusal and the repeat, so the amount can
        // be changed and the button tapped in that gap.
        HeldReplies held("login");
        screen.tap(c.button);
        ASSERT_TRUE(screen.runUntil([] { return service().count("login") == 1; }));
        screen.type(c.amountField, "30");
        EXPECT_FALSE(screen.isShowing("blur"));
        screen.tap(c.button).tap(c.button);
    }
    screen.settle();
    auto sent = bodies(c.requestType);
    // Two bodies: the refused one with "20" and the old token, and the repeat with "30" and the
    // new token. The extra taps would show up as a third or fourth body. The repeat must be built
    // anew rather than resent.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("amount"), "20");
    EXPECT_EQ(sent[0].at("token"), kToken);
    EXPECT_EQ(sent[1].at("amount"), "30");
    EXPECT_EQ(sent[1].at("token"), "tok-2");
    EXPECT_EQ(screen.text("toast"), "Your request has been send successfully!");
}

TEST_P(BothScreensTest, ARenewedTokenAsksForTheRefusedPageAgain) {
    const auto& c = GetParam();
    // Both codes, 0004 and 0003, lead to a new token and a repeat of the same page. One meets the
    // first page and the other a further page, so the page number must not advance on a refusal.
    // The second page's 3 rows then make 13.
    service().then(c.pageType, refused({"0004"}));
    service().then(c.pageType, historyPage(c, 2, 0, 10));
    service().then(c.pageType, refused({"0003"}));
    service().on(c.pageType, historyPage(c, 2, 10, 3));
    auto screen = open(c);
    ASSERT_EQ(rowsOf(screen), 10);
    screen.command("scroll tableView 9");
    screen.settle();
    EXPECT_EQ(pagesAsked(c), (std::vector<std::string>{"1", "1", "2", "2"}));
    EXPECT_EQ(service().count("login"), 2u);
    EXPECT_EQ(bodies(c.pageType)[3], pageBody(c.pageType, "2", "tok-2"));
    EXPECT_EQ(rowsOf(screen), 13);
}

// Each cycle is one login and one repeat, so with a limit of N there are N logins and N + 1 page
// requests, counting the first. When the limit is reached the screen gives up with a message, and
// the history stays in its loading state.
TEST_P(BothScreensTest, ATokenThatNeverHelpsIsNotRenewedEndlessly) {
    const auto& c = GetParam();
    service().on(c.pageType, refused({"0003"}));
    auto screen = open(c);
    const auto cycles = static_cast<std::size_t>(ServiceScreen::kMaxRefreshCycles);
    EXPECT_EQ(service().count("login"), cycles);
    EXPECT_EQ(service().count(c.pageType), 1 + cycles);
    EXPECT_EQ(screen.text("toast"), "Please try again later!");
    EXPECT_TRUE(screen.isShowing("spinner"));
}

// A refusal and the state it must lead to. The code is the last item of the result, and a message
// may come before it. The user id is what the settings must hold afterwards, empty when the member
// has been signed out.
struct LadderCode {
    std::string name;
    std::vector<std::string> result;
    std::string screen;  // "" for the wallet screen itself
    std::string toast;   // "" for none
    std::string userId;
};

class LadderTest : public WalletTest,
                   public ::testing::WithParamInterface<std::tuple<WalletCase, LadderCode>> {};

TEST_P(LadderTest, ARefusedRequestEndsAsItsCodeSays) {
    const auto& [c, code] = GetParam();
    service().on(c.requestType, Reply::json({{"ok", "false"}, {"result", code.result}}));
    auto screen = openLoaded(c);
    fillRequest(screen, c, "20");
    screen.tap(c.button).settle();
    EXPECT_EQ(screen.screenName(), code.screen.empty() ? c.screen : code.screen);
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), code.userId);
    if (!code.toast.empty()) {
        EXPECT_EQ(screen.text("toast"), code.toast);
    }
    // None of these codes makes the screen send the request a second time, unlike the codes that
    // renew the token.
    EXPECT_EQ(service().count(c.requestType), 1u);
}

// 0201 and 0103 go to the splash screen and clear the user id, while 0104 goes there and keeps it.
// The other two stay on the wallet screen: "0" adds the advice to exit to its message, and 0300
// shows the message alone.
INSTANTIATE_TEST_SUITE_P(
    Codes, LadderTest,
    ::testing::Combine(
        ::testing::ValuesIn(bothScreens()),
        ::testing::Values(
            LadderCode{"SignedOut0201", {"0201"}, "SplashViewController", "", ""},
            LadderCode{"SignedOut0103", {"0103"}, "SplashViewController", "", ""},
            LadderCode{"Restart0104", {"0104"}, "SplashViewController", "", kMemberId},
            LadderCode{
                "NoConnection", {"Lost", "0"}, "", "Lost\n\nPlease exit Application!", kMemberId},
            LadderCode{"Other", {"Limit reached", "0300"}, "", "Limit reached\n", kMemberId})),
    [](const auto& test) { return std::get<0>(test.param).name + std::get<1>(test.param).name; });

INSTANTIATE_TEST_SUITE_P(Screens, BothScreensTest, ::testing::ValuesIn(bothScreens()), ByName());

}  // namespace
}  // namespace wallettest
