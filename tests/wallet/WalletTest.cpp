/*
 * Supplies the data and the set-up for the wallet tests: a description of each of the two screens,
 * and replies whose rows are computed from a row number. The same number yields both what the
 * service sends and what the screen should show, so a test needs no table of expected values. The
 * fixture signs a member in, takes control of the clock and sets standing replies before a screen
 * is opened. Tests then queue their own pages and open the screen, either still loading or
 * settled.
 */
#include "WalletTest.h"

#include <cstdio>

#include "app/shell/StoredSettings.h"
#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Storyboard.h"

namespace wallettest {

// The values are matched to the fields by position, so their order must follow WalletCase. No
// other field is typed here, yet the request is expected to carry a type of "0".
const WalletCase& withdrawalScreen() {
    static const WalletCase c{"Withdrawal",
                              "WithdrawalStoryboard",
                              "withdrawalViewController",
                              "WithdrawalViewController",
                              "withdrawal",
                              "withdrawal_request",
                              "request",
                              "textFieldAmount",
                              "withdrawalLabel",
                              "withdrawalHistoryTitle",
                              "btnRequest",
                              "Request",
                              "Amount you entered is invalid!123",
                              "withdrawalHistoryCell",
                              {},
                              {{"type", "0"}},
                              "Withdrawal",
                              {{"Request Date", "date"},
                               {"Request Amount", "amount"},
                               {"Payment Type", "type"},
                               {"Status", "status"},
                               {"Transaction ID", "payment"}}};
    return c;
}

// The id typed into the extra field is expected in the body under "user", so the two "1002" must
// be changed together.
const WalletCase& sendScreen() {
    static const WalletCase c{
        "Transfer",
        "SendStoryboard",
        "sendViewController",
        "SendViewController",
        "transfer",
        "transfer_request",
        "transfer",
        "amountTextField",
        "sendLabel",
        "transferHistoryLabel",
        "btnTransfer",
        "Transfer",
        "Amount you entered is invalid!",
        "sendTableCell",
        {{"reciverIdTextField", "1002"}},
        {{"user", "1002"}},
        "Transfer",
        {{"Transfer Date", "date"}, {"Transfer Amount", "amount"}, {"User", "user"}}};
    return c;
}

std::vector<WalletCase> bothScreens() {
    return {withdrawalScreen(), sendScreen()};
}

namespace {

// The day stays between 1 and 28, so any n from zero up gives a valid date: 0 gives 01, 27 gives
// 28, and 28 starts again at 01. The 14 characters and the closing null fit the buffer.
std::string serviceDate(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "202611%02d093005", n % 28 + 1);
    return text;
}

}  // namespace

// The display form of serviceDate for the same n. Both must compute the day alike, or every date
// check fails.
std::string shownDate(int n) {
    char text[24];
    std::snprintf(text, sizeof text, "2026-11-%02d 09:30:05", n % 28 + 1);
    return text;
}

json historyRow(const WalletCase& c, int n) {
    json row = {{"date", serviceDate(n)}, {"amount", std::to_string(n) + ".5"}};
    if (c.pageType == "withdrawal") {
        row["type"] = n % 2 ? "TRC20" : "ERC20";
        row["status"] = "Paid";
        row["payment"] = "tx-" + std::to_string(n);
    } else {
        // The service sends a backslash followed by an n, two characters, where shownValue expects
        // a real line break. The checks thus cover the screen's conversion as well.
        row["user"] = "20" + std::to_string(n) + "\\nMember " + std::to_string(n);
    }
    return row;
}

json historyRows(const WalletCase& c, int from, int count) {
    json rows = json::array();
    for (int n = from; n < from + count; ++n) rows.push_back(historyRow(c, n));
    return rows;
}

// Date and user look different on screen and are built separately. Other values are shown as sent,
// and a key the row lacks gives an empty text.
std::string shownValue(const WalletCase& c, int n, const std::string& key) {
    if (key == "date") return shownDate(n);
    if (key == "user") return "20" + std::to_string(n) + "\nMember " + std::to_string(n);
    auto row = historyRow(c, n);
    return row.contains(key) ? row.at(key).get<std::string>() : "";
}

// The count sent always equals the number of rows. A test that needs them to differ builds its own
// body.
support::Reply historyPage(const WalletCase& c, int pageCount, int from, int count,
                           const std::string& wallet, const std::string& minimum) {
    return support::accepted({{"wallet", wallet},
                              {"minimum", minimum},
                              {"page_count", pageCount},
                              {"result_count", count},
                              {"result_table", historyRows(c, from, count)}});
}

void WalletTest::SetUp() {
    ServiceTest::SetUp();
    // With a manual clock, time passes only when a test advances it, so a toast stays until then.
    clock = std::make_shared<platform::ManualClock>();
    platform::MainLoop::shared().setClock(clock);
    registerStoryboards();
    StoredSettings::write(kMemberId, StoredSettings::userId);
    StoredSettings::write(kToken, StoredSettings::token);
    // A renewed token differs from the stored one, which lets tests tell a repeated request from
    // the first.
    service().on("login", support::accepted({{"token", "tok-2"}}));
    service().on("user_name", support::accepted({{"name", "Demo Member"}}));
}

support::ScreenDriver WalletTest::show(const WalletCase& c) {
    return support::ScreenDriver::show(
        platform::Storyboard::instantiate(c.storyboard, c.identifier));
}

support::ScreenDriver WalletTest::open(const WalletCase& c) {
    auto screen = show(c);
    screen.settle();
    return screen;
}

support::ScreenDriver WalletTest::openLoaded(const WalletCase& c) {
    // The reply stands, so a reload after a request receives the same ten rows again.
    service().on(c.pageType, historyPage(c, 1, 0, 10));
    return open(c);
}

void WalletTest::fillRequest(support::ScreenDriver& screen, const WalletCase& c,
                             const std::string& amount) {
    for (const auto& [field, text] : c.otherTyped) screen.type(field, text);
    screen.type(c.amountField, amount);
}

}  // namespace wallettest
