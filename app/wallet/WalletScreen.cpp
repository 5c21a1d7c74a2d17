/*
 * Runs the wallet card, the paged history and the checks on an entered amount for the screens
 * derived from it. A page request starts with a ticket from the pager, and the reply carries that
 * ticket back, so a reply the pager no longer counts as current changes nothing. An accepted page
 * updates the pager first, then the rows and their count, and showHistory last, which reads all of
 * them. A first page also sets the wallet and minimum that amountPasses relies on. setUpWallet has
 * to run before the rest, because the other steps reach the views through parts_.
 */
#include "app/wallet/WalletScreen.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include <locale.h>

#include "app/screen/Toast.h"
#include "app/shell/Functions.h"
#include "app/shell/PopupViewController.h"
#include "app/shell/SaveData.h"
#include "app/wallet/WalletHistoryCell.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// A decimal text read as a double, as the amount tests read it: a number too large for a
// double reads as infinite (larger than any wallet), one too small as 0 or near it; none
// when the text is not a number.
std::optional<double> walletNumberIn(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    // from_chars stops at the first character that does not fit, so "12.5x" leaves stop before the
    // end and is refused, while "12.5" is read whole.
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || stop != end) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves value untouched when out of range, so strtod_l reads the text again:
        // "1e400" becomes infinity and "1e-400" becomes 0. The fixed C locale keeps the point as
        // the decimal sign whatever the process locale is; it is created once and kept.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        value = strtod_l(std::string(text).c_str(), nullptr, cLocale);
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    // from_chars also accepts "nan", and every ordered comparison with it is false, so it would
    // slip past both amount limits.
    if (std::isnan(value)) return std::nullopt;
    return value;
}

// The card's balance or minimum: a finite number, or none (the wallet is not known).
std::optional<double> walletCardValue(std::string_view text) {
    auto value = walletNumberIn(text);
    // An infinite balance would let any amount through, so "inf" or "1e400" on the card counts as
    // not known.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The first rows of a page, as many as its count says and never more than it sent.
RowList walletRowsCounted(const WalletPageReceived& reply) {
    auto count = shownRowCount(reply.result_count, reply.result_table.size());
    return RowList(reply.result_table.begin(),
                   reply.result_table.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

void WalletScreen::setUpWallet(WalletParts parts) {
    parts_ = std::move(parts);
    auto gradient = GradientLayer::make();
    Rect frame = parts_.card->bounds();
    // The gradient takes its height from the card but its width from the main view: a main view
    // 375 wide gives 335. It is computed once here and does not follow later layout changes.
    frame.size.width = parts_.mainView->frame().width() - 40;
    gradient->setFrame(frame);
    gradient->setColors({Color::fromRgb(153, 41, 234), Color::fromRgb(88, 8, 251)});
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({1, 1});
    gradient->setCornerRadius(5);
    // Index 0 puts the gradient beneath the card's other layers, so the labels stay readable. Each
    // call would insert another one, so setUpWallet belongs in a single call.
    parts_.card->layer()->insertSublayer(gradient, 0);
    parts_.card->layer()->setCornerRadius(5);
    parts_.request->layer()->setCornerRadius(5);
    parts_.blur->setHidden(true);
    parts_.spinner->setHidden(true);
    parts_.table->setDataSource(sharedAs<TableViewDataSource>());
}

// ---------------------------------------------------------------------------
// History

PagedList::Ticket WalletScreen::startFirstPage() {
    parts_.spinner->setHidden(false);
    parts_.heading->setHidden(true);
    parts_.table->setHidden(true);
    parts_.balance->setText(kLoading);
    parts_.minimum->setText(kLoading);
    // The wallet and the minimum of the last good page hold until this one answers.
    return pages.firstPage();
}

std::optional<PagedList::Ticket> WalletScreen::startNextPage() {
    // The ticket comes before any view changes: when the pager gives none, the history stays
    // visible and no spinner starts.
    auto ticket = pages.nextPage();
    if (!ticket) return std::nullopt;
    parts_.spinner->setHidden(false);
    parts_.table->setHidden(true);
    parts_.heading->setHidden(true);
    return ticket;
}

void WalletScreen::takeFirstPage(const WalletPageReceived& reply) {
    if (!pages.isCurrent(reply.ticket)) return;
    if (!accepted(reply, kViewTag)) return;  // still loading, as the ladder leaves it
    parts_.balance->setText(reply.wallet + " USDT");
    const auto balance = walletCardValue(reply.wallet);
    // An unreadable balance is stored as 0, but walletKnown_ below is what blocks requests in that
    // case.
    wallet = balance.value_or(0);
    parts_.minimum->setText("Amount (minimum " + reply.minimum + " USDT)");
    const auto least = walletCardValue(reply.minimum);
    minimum = least.value_or(0);
    // Tests whether both texts gave a number, not whether the numbers differ from zero: a wallet
    // of "0" is known, and an empty one is not.
    walletKnown_ = balance && least;
    pages.firstPageArrived(reply.ticket, reply.page_count);
    result_table = walletRowsCounted(reply);
    // The count is kept as text and shownRows works from it together with the table, so the two
    // must change together.
    result_count = std::to_string(result_table.size());
    showHistory();
}

void WalletScreen::takeNextPage(const WalletPageReceived& reply) {
    if (!pages.isCurrent(reply.ticket)) return;
    auto rows = walletRowsCounted(reply);
    // The pager learns the outcome before the acceptance test can return, so it hears of a refused
    // page too.
    pages.nextPageArrived(reply.ticket, reply.ok == "true", reply.page_count, rows.size());
    if (!accepted(reply, kMoreTag)) return;
    // Cuts off held rows that are not shown, so the new ones follow the last visible row. With 10
    // shown and 5 arriving, the table holds 15 and result_count becomes "15".
    result_table.resize(shownRows());
    for (auto& row : rows) result_table.push_back(std::move(row));
    result_count = std::to_string(result_table.size());
    showHistory();
}

void WalletScreen::showHistory() {
    parts_.table->reloadData();
    // Reads the pager's state after the reply has been entered, so callers must report the page
    // before calling showHistory.
    parts_.table->setLoadsMoreRows(pages.hasMorePages());
    parts_.spinner->setHidden(true);
    parts_.table->setHidden(false);
    parts_.heading->setHidden(false);
}

std::size_t WalletScreen::shownRows() const {
    return shownRowCount(result_count, result_table.size());
}

int WalletScreen::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(shownRows());
}

std::shared_ptr<TableViewCell> WalletScreen::cellForRowAt(TableView& table,
                                                          const IndexPath& indexPath) {
    // The last row asks for the next page; the pager sends at most one at a time.
    if (static_cast<std::size_t>(indexPath.row) + 1 >= shownRows()) sendMore();
    // A dequeued cell may have served another row, so titles, tags and targets are all set anew.
    auto cell = table.dequeue<WalletHistoryCell>(parts_.cellIdentifier, indexPath);
    cell->viewHolder->layer()->setCornerRadius(5);
    // Stays null for an index beyond the table; valueOf then yields no title instead of reading
    // past the end.
    const Row* row = static_cast<std::size_t>(indexPath.row) < result_table.size()
                         ? &result_table[static_cast<std::size_t>(indexPath.row)]
                         : nullptr;
    auto valueOf = [row](const std::string& key) -> std::optional<std::string> {
        if (!row) return std::nullopt;
        auto value = row->find(key);
        if (value == row->end()) return std::nullopt;
        return value->second;
    };
    cell->btnDetail1->setTitle(valueOf("amount"));
    cell->btnDetail2->setTitle(valueOf("date"));
    cell->btnTitle2->setTitle("Date");
    cell->btnTitle1->setTitle("Amount");
    auto self = sharedAs<WalletScreen>();
    for (const auto& button : {cell->btnMore, cell->btnPurpleIcon, cell->btnDetail2,
                               cell->btnDetail1, cell->btnTitle2, cell->btnTitle1}) {
        // The row number travels in the tag, so one handler can serve all the buttons of all rows.
        button->setTag(indexPath.row);
        button->addTarget(self, "pressedWithSender", &WalletScreen::pressedWithSender,
                          ControlEvent::touchUpInside);
    }
    return cell;
}

void WalletScreen::pressedWithSender(View& sender) {
    auto tag = sender.tag();
    // The tag is checked against the rows shown now, not those present when the cell was built:
    // with 10 rows, a tag of 10 opens nothing.
    if (tag < 0 || static_cast<std::size_t>(tag) >= shownRows()) return;
    const Row& row = result_table[static_cast<std::size_t>(tag)];
    PopupRows rows;
    for (const auto& [title, key] : parts_.popupRows) rows.emplace_back(title, rowValue(row, key));
    presentDetailPopup(*this, parts_.popupHeading, rows);
}

// ---------------------------------------------------------------------------
// Requests

bool WalletScreen::amountPasses(const std::string& amount) {
    if (amount.empty()) {
        showToast("Amount not entered!");
        return false;
    }
    if (!Functions::isDecimalNumber(amount)) {
        showToast(parts_.invalidAmountMessage);
        return false;
    }
    // Passing the decimal test, the text always reads as a number.
    const double value = walletNumberIn(amount).value_or(0);
    // Nothing is sent before the wallet and the minimum are known.
    if (!walletKnown_ || wallet < value) {
        // An unknown wallet shares this message with an amount that is too large. A digit string
        // too long for a double reads as infinity and also ends here.
        showToast("The amount you entered is more than your available wallet inventory!");
        return false;
    }
    // Both limits are inclusive: with a wallet of 50 and a minimum of 10, the amounts 10 and 50
    // pass, while 9.99 and 50.01 fail.
    if (value < minimum) {
        showToast("Your available wallet inventory is less than cash out limit!");
        return false;
    }
    return true;
}

void WalletScreen::showRequestBusy(RequestTag tag) {
    actionSent(tag);
    parts_.blur->setHidden(false);
    parts_.spinner->setHidden(false);
    parts_.request->titleLabel()->setText(kLoading);
}

// Restores the views only; the mark that actionSent set for the tag is not touched here.
void WalletScreen::endRequestBusy() {
    parts_.blur->setHidden(true);
    parts_.spinner->setHidden(true);
    parts_.request->titleLabel()->setText(parts_.requestTitle);
}

void WalletScreen::btnBackClick(View&) {
    dismiss(true);
}

// The one-argument member hides the free function of the same name inside the class, hence the
// leading :: in the call.
void WalletScreen::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::standard);
}
