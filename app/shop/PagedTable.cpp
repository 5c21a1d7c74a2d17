/*
 * Keeps the table's rows and drives its look around each page load: a request hides the table and
 * shows the busy view, and a good page reverses that after the reload. A further page takes two
 * steps, first nextPageAnswered for the pager, then nextPageArrived for the rows if the page is
 * good.
 */
#include "app/shop/PagedTable.h"

#include <utility>

#include "platform/dispatch/Queue.h"

void PagedTable::attach(const std::shared_ptr<platform::TableView>& table,
                        const std::shared_ptr<platform::View>& busy) {
    table_ = table;
    busy_ = busy;
}

PagedList::Ticket PagedTable::firstPage(std::string_view kind) {
    showLoading();
    return list_.firstPage(kind);
}

std::optional<PagedList::Ticket> PagedTable::nextPage() {
    auto ticket = list_.nextPage();
    if (ticket) showLoading();
    return ticket;
}

void PagedTable::firstPageArrived(const PagedList::Ticket& ticket, std::string_view pageCount,
                                  const RowList& rows, std::string_view count) {
    list_.firstPageArrived(ticket, pageCount);
    rows_ = rows;
    shown_ = shownRowCount(count, rows_.size());
    showRows();
}

void PagedTable::nextPageAnswered(const PagedList::Ticket& ticket, bool ok,
                                  std::string_view pageCount, const RowList& rows,
                                  std::string_view count) {
    list_.nextPageArrived(ticket, ok, pageCount, shownRowCount(count, rows.size()));
}

void PagedTable::nextPageArrived(const RowList& rows, std::string_view count) {
    // Rows held beyond the shown count are cut first: with 10 held and 8 shown, the new rows must
    // start at index 8, or two unshown rows would appear and push the end of the new page out of
    // the count.
    rows_.resize(shown_);
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    shown_ += shownRowCount(count, rows.size());
    showRows();
}

const Row* PagedTable::rowTagged(std::int64_t tag) const {
    if (tag < 0 || static_cast<std::size_t>(tag) >= shown_) return nullptr;
    return &rows_[static_cast<std::size_t>(tag)];
}

void PagedTable::rowShown(int index, std::function<void()> askForNextPage) const {
    // With 20 rows shown, index 19 asks for the next page and index 18 does not.
    if (index >= rowCount() - 1) platform::Queue::main().async(std::move(askForNextPage));
}

void PagedTable::showLoading() {
    if (auto busy = busy_.lock()) busy->setHidden(false);
    if (auto table = table_.lock()) table->setHidden(true);
}

void PagedTable::showRows() {
    auto table = table_.lock();
    if (table) {
        // Reloaded before it is unhidden, so the table comes back with the new rows.
        table->reloadData();
        table->setLoadsMoreRows(list_.hasMorePages());
    }
    if (auto busy = busy_.lock()) busy->setHidden(true);
    if (table) table->setHidden(false);
}
