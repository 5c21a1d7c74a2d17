/*
 * Fills two cards and a paged list of profits from service replies. A send method takes a ticket
 * from the pager and passes it with the request; the matching deliver method hands the reply over
 * to a handle method, which drops it if the ticket is no longer current. Accepted replies update
 * the totals, the rows and the row count, and showHistory then redraws cards and table from those
 * fields. Drawing the table's last row asks for the following page, so paging is driven by the
 * table itself.
 */
#include "app/home/MainProfitsViewController.h"

#include "app/home/HomeCards.h"
#include "app/screen/Toast.h"
#include "app/shell/PopupViewController.h"
#include "app/shell/StoredSettings.h"
#include "platform/dispatch/Queue.h"

using namespace platform;

namespace {

// These are both the item positions in the card collection and the places of the buttons in
// setCardIndicator's list, so the three must keep the same order.
constexpr int kProfitWalletCard = 0;
constexpr int kProfitTotalCard = 1;

// The handlers pass these tags to accepted, and repeatAction compares against the same two to
// choose which request to send again.
constexpr RequestTag kFirstPageTag{"view"};
constexpr RequestTag kMorePageTag{"more"};

}  // namespace

// ---------------------------------------------------------------------------
// Loading and paging

void MainProfitsViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    // Only the width is replaced, so that a card is as wide as mainViewProfit; the height stays as
    // the layout set it.
    profitCollectionFlow->setItemSize(
        {mainViewProfit->frame().size.width, profitCollectionFlow->itemSize().height});
    setCardIndicator(kProfitWalletCard);
    sendProfit();
}

void MainProfitsViewController::viewDidAppear(bool animated) {
    ServiceScreen::viewDidAppear(animated);
    setCardIndicator(kProfitWalletCard);
    // Starts again from the first page, so rows from further pages are replaced once the reply is
    // accepted. A reply still on its way for an older ticket is dropped by the handlers.
    sendProfit();
}

void MainProfitsViewController::sendProfit() {
    spinner->setHidden(false);
    tableView->setHidden(true);
    const auto ticket = pager.firstPage();
    ProfitApi().requestFirst(ProfitSend(StoredSettings::read(StoredSettings::userId),
                                        ticket.pageText(), PagedList::kOffset),
                             sharedAs<MainProfitsViewController>(), ticket);
}

void MainProfitsViewController::sendMoreProfit() {
    // None before the first page, none while one is under way, none after the last.
    const auto ticket = pager.nextPage();
    // Leaving before the spinner is shown matters: with no request sent, no reply would come to
    // bring the hidden table back.
    if (!ticket) return;
    spinner->setHidden(false);
    tableView->setHidden(true);
    ProfitApi().requestMore(ProfitSend(StoredSettings::read(StoredSettings::userId),
                                       ticket->pageText(), PagedList::kOffset),
                            sharedAs<MainProfitsViewController>(), *ticket);
}

// The screen's fields belong to the main queue, so the reply is moved into the handover and
// nothing is touched here.
void MainProfitsViewController::deliverProfitReply(ProfitReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainProfitsViewController>(),
                       &MainProfitsViewController::handleProfitReply, std::move(reply));
}

void MainProfitsViewController::deliverMoreProfitReply(ProfitReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainProfitsViewController>(),
                       &MainProfitsViewController::handleMoreProfitReply, std::move(reply));
}

RowList MainProfitsViewController::countedRows(const ProfitReceived& reply) {
    // A count that is no whole number counts every row the page holds, so that no profit the
    // service sent is left out.
    const auto held = reply.result_table.size();
    // With ten rows held, a count of "3" keeps the first three, a count of "12" keeps ten, and a
    // count of "abc" also keeps ten.
    const auto counted =
        wholeNumberIn(reply.result_count) ? shownRowCount(reply.result_count, held) : held;
    // The count must not exceed the rows held, or the end iterator would pass the end of the
    // table.
    return RowList(reply.result_table.begin(),
                   reply.result_table.begin() + static_cast<std::ptrdiff_t>(counted));
}

void MainProfitsViewController::handleProfitReply(const ProfitReceived& reply) {
    if (!pager.isCurrent(reply.ticket)) return;  // asked for an earlier list
    if (!accepted(reply, kFirstPageTag)) return;
    total = reply.total;
    wallet = reply.wallet;
    // The pager hears of a first page only once the reply is accepted; a refused reply returns
    // above and leaves the rows and totals as they were.
    pager.firstPageArrived(reply.ticket, reply.page_count);
    // Assigned, not appended: the first page replaces whatever list was held.
    result_table = countedRows(reply);
    result_count = std::to_string(result_table.size());
    showHistory();
}

void MainProfitsViewController::handleMoreProfitReply(const ProfitReceived& reply) {
    if (!pager.isCurrent(reply.ticket)) return;  // the list started again meanwhile
    auto rows = countedRows(reply);
    // Told before the acceptance check, so that the pager learns of a refused page as well as a
    // good one. The row count is taken here because the rows are moved out further down.
    pager.nextPageArrived(reply.ticket, reply.ok == "true", reply.page_count, rows.size());
    if (!accepted(reply, kMorePageTag)) return;
    total = reply.total;
    wallet = reply.wallet;
    result_table.insert(result_table.end(), std::make_move_iterator(rows.begin()),
                        std::make_move_iterator(rows.end()));
    // Recounted from the table rather than added up from replies: ten rows held and four new ones
    // give "14". The table methods limit themselves by this text, so it has to follow every change
    // of result_table.
    result_count = std::to_string(result_table.size());
    showHistory();
}

// Both handlers end here, after the fields are set, because the reloads read them back through the
// data source methods. The table is uncovered last, undoing what the send methods hid.
void MainProfitsViewController::showHistory() {
    tableView->reloadData();
    tableView->setLoadsMoreRows(pager.hasMorePages());
    profitCollectionView->reloadData();
    spinner->setHidden(true);
    tableView->setHidden(false);
}

// Returns false for a tag that is not one of this screen's, which tells the caller that nothing
// was sent. Repeating a further page still goes through the pager and may send nothing.
bool MainProfitsViewController::repeatAction(const std::string& tag) {
    if (tag == kFirstPageTag) {
        sendProfit();
        return true;
    }
    if (tag == kMorePageTag) {
        sendMoreProfit();
        return true;
    }
    return false;
}

void MainProfitsViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::standard);
}

// ---------------------------------------------------------------------------
// Cards

int MainProfitsViewController::numberOfItemsInSection(CollectionView&, int) {
    return 2;
}

std::shared_ptr<CollectionViewCell> MainProfitsViewController::cellForItemAt(
    CollectionView& cards, const IndexPath& path) {
    // The same width that viewDidLoad gave the items, so the painted card matches its cell.
    const double width = mainViewProfit->frame().size.width;
    // Each branch touches only the outlets of the prototype it dequeues. Any item other than the
    // wallet's gets the total card.
    if (path.item() == kProfitWalletCard) {
        auto cell = cards.dequeue<ProfitCollectionViewCell>("walletCell", path);
        home::paintCard(*cell->walletViewHolder, width);
        cell->labelAmount->setText(wallet);
        cell->btnWithdrawal->layer()->setCornerRadius(5);
        cell->btnSend->layer()->setCornerRadius(5);
        auto self = sharedAs<MainProfitsViewController>();
        cell->btnWithdrawal->addTarget(self, "goToWithdrawal",
                                       &MainProfitsViewController::goToWithdrawal,
                                       ControlEvent::touchUpInside);
        cell->btnSend->addTarget(self, "goToSend", &MainProfitsViewController::goToSend,
                                 ControlEvent::touchUpInside);
        return cell;
    }
    auto cell = cards.dequeue<ProfitCollectionViewCell>("totalCell", path);
    home::paintCard(*cell->totalViewHolder, width);
    cell->labelTotalProfit->setText(total);
    return cell;
}

void MainProfitsViewController::btnWalletClick(View&) {
    scrollToCard(kProfitWalletCard);
}

void MainProfitsViewController::btnTotalClick(View&) {
    scrollToCard(kProfitTotalCard);
}

void MainProfitsViewController::scrollToCard(int card) {
    profitCollectionView->scrollToItem(IndexPath::forItem(card),
                                       ScrollPosition::centeredHorizontally, true);
    setCardIndicator(card);
}

void MainProfitsViewController::setCardIndicator(int card) {
    // Any value other than the total card marks the wallet, so the index passed on is 0 or 1,
    // within the two buttons listed.
    home::markCard({btnWallet, btnTotal},
                   card == kProfitTotalCard ? kProfitTotalCard : kProfitWalletCard);
}

void MainProfitsViewController::goToWithdrawal(View&) {
    home::openWithdrawal(*this);
}

void MainProfitsViewController::goToSend(View&) {
    home::openSend(*this);
}

// ---------------------------------------------------------------------------
// History

int MainProfitsViewController::numberOfRowsInSection(TableView&, int) {
    // One more than the profits, for the title row: ten profits make eleven rows, and an empty
    // list still has its title.
    return static_cast<int>(shownRowCount(result_count, result_table.size()) + 1);
}

std::shared_ptr<TableViewCell> MainProfitsViewController::cellForRowAt(TableView& table,
                                                                       const IndexPath& path) {
    const auto shown = shownRowCount(result_count, result_table.size());
    // The last row asks for the next page (the pager decides whether one goes out), once the
    // table has laid out its rows: asking hides the table.
    if (static_cast<std::size_t>(path.row) >= shown) {
        // The queued task holds the screen, which therefore lives until the task has run.
        auto self = sharedAs<MainProfitsViewController>();
        Queue::main().async([self] { self->sendMoreProfit(); });
    }
    if (path.row == 0) {
        auto cell = table.dequeue<ProfitTableViewCell>("titleTable", path);
        cell->titleTable->setText("Profits History");
        return cell;
    }
    auto cell = table.dequeue<ProfitTableViewCell>("purpleIconTable", path);
    cell->viewHolder->layer()->setCornerRadius(5);
    // The title takes row 0, so table row 1 shows the profit at index 0.
    const Row& row = result_table[static_cast<std::size_t>(path.row - 1)];
    cell->btnDetail1->setTitle(rowValue(row, "amount"), ControlState::normal);
    cell->btnDetail2->setTitle(rowValue(row, "date"), ControlState::normal);
    cell->btnTitle1->setTitle("Amount", ControlState::normal);
    cell->btnTitle2->setTitle("Date and Time", ControlState::normal);
    // The index handed over is the profit's place in result_table, not its table row, because
    // pressed looks the profit up there.
    home::wireRowButtons(*cell, sharedAs<MainProfitsViewController>(), "pressed",
                         &MainProfitsViewController::pressed, path.row - 1);
    return cell;
}

void MainProfitsViewController::pressed(View& sender) {
    // Points into result_table, so it is good only until the list changes; it is used at once and
    // not kept. Null means the sender matches no shown row.
    const Row* row =
        home::rowAtTag(result_table, shownRowCount(result_count, result_table.size()), sender);
    if (!row) return;
    // The popup takes six pairs; the three unused ones are passed empty.
    presentDetailPopup(
        *this, "Profit",
        {{{"Date and Time", rowValue(*row, "date")},
          {"Amount", rowValue(*row, "amount")},
          {"Detail", rowValue(*row, "detail_title") + ":\n" + rowValue(*row, "detail_text")},
          {"", ""},
          {"", ""},
          {"", ""}}});
}
