#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/api/RowList.h"
#include "app/screen/PagedList.h"
#include "platform/ui/TableView.h"

// What the shop and support screens share of their paged tables: the pager, the rows held
// with the count shown (never more than the rows held), and the loading look: the busy view
// shown and the table hidden from each request until a good page arrives.
class PagedTable {
  public:
    // The screen's outlets, once its view has loaded.
    void attach(const std::shared_ptr<platform::TableView>& table,
                const std::shared_ptr<platform::View>& busy);

    // A first page of the rows `kind` names goes out now (the loading look).
    PagedList::Ticket firstPage(std::string_view kind = {});
    // The next page to ask for, with the loading look; none as PagedList says.
    std::optional<PagedList::Ticket> nextPage();
    bool isCurrent(const PagedList::Ticket& ticket) const { return list_.isCurrent(ticket); }

    // A good first page: its rows replace the list's.
    void firstPageArrived(const PagedList::Ticket& ticket, std::string_view pageCount,
                          const RowList& rows, std::string_view count);
    // A further page's reply, good or not (before the ladder runs for a refused one), with
    // its rows and count.
    void nextPageAnswered(const PagedList::Ticket& ticket, bool ok, std::string_view pageCount,
                          const RowList& rows, std::string_view count);
    // A good further page: its rows follow the rows shown.
    void nextPageArrived(const RowList& rows, std::string_view count);

    int rowCount() const { return static_cast<int>(shown_); }
    const Row& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    // The row a button's tag names, none when it names no row held.
    const Row* rowTagged(std::int64_t tag) const;

    // From a cell's configuration: once the last row is on screen, `askForNextPage` runs on
    // the main queue (the table hides while a further page loads, which must not happen in the
    // middle of its own layout pass).
    void rowShown(int index, std::function<void()> askForNextPage) const;

  private:
    void showLoading();
    void showRows();

    PagedList list_;
    RowList rows_;
    std::size_t shown_ = 0;
    std::weak_ptr<platform::TableView> table_;
    std::weak_ptr<platform::View> busy_;
};
