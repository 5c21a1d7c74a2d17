#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The paging of a list that the service sends a page at a time: the first page, then further
// pages as the last row comes into view. Every paged screen keeps one, on the main queue.
//
// The first-page requests made before any of them is answered (the two of a first showing, a
// repeat after a renewed token) ask for one list: each of their replies is handled, in the
// order they arrive, as a first page of it. A first page asked for once a first page is in, or
// for other rows (another kind of list), starts a new list, and every reply to a request made
// for an earlier list is dropped by the screen (nothing shown, no ladder). At most one further
// page is out at a time and none before a first page is in, so rows are never appended twice
// and two lists never mix. A further page that brings no rows ends the paging of its list,
// whatever the page total says, so a list can never ask the service for pages on its own.
class PagedList {
  public:
    static inline const std::string kFirstPage = "1";
    static inline const std::string kOffset = "10";  // rows a page

    // What a request was made for; it travels with the request and comes back with its reply.
    struct Ticket {
        std::uint64_t generation = 0;  // the list it was made for
        std::int64_t page = 1;
        bool further = false;    // a further page, not the first
        std::uint64_t step = 0;  // a further page: the state of the list it follows

        std::string pageText() const { return std::to_string(page); }
    };

    // A first-page request goes out now, for the rows `kind` names (a screen with one kind of
    // list leaves it empty).
    Ticket firstPage(std::string_view kind = {});
    // The last row came into view: the ticket of the next page to ask for, or none when every
    // page is loaded, a further page is under way, the first page has not arrived yet or the
    // last further page brought no rows.
    std::optional<Ticket> nextPage();

    // Whether the reply to this ticket still belongs to the list.
    bool isCurrent(const Ticket& ticket) const;

    // A good first-page reply: the page total is its `page_count` (none when that is not a
    // whole number), and the next page is 2. A further page under way that does not follow the
    // first page no longer belongs to the list.
    void firstPageArrived(const Ticket& ticket, std::string_view pageCount);
    // A further page's reply. A good one moves on to the page after it and takes its page
    // total; one that adds no rows ends the paging; a refused one leaves the page to be asked
    // for again.
    void nextPageArrived(const Ticket& ticket, bool ok, std::string_view pageCount,
                         std::size_t rowsAdded);

    std::int64_t page() const { return page_; }  // the next page to ask for
    // Whether scrolling to the last row can still bring rows: the first page is in, the
    // service has pages after those loaded, and no further page came back empty.
    bool hasMorePages() const { return !awaitingFirst_ && !ended_ && page_ <= totalPage_; }
    std::int64_t totalPage() const { return totalPage_; }  // pages the service has

  private:
    std::uint64_t generation_ = 0;
    std::uint64_t step_ = 0;  // moves on whenever further pages under way stop belonging
    std::string kind_;
    std::int64_t page_ = 1;
    std::int64_t totalPage_ = 1;
    bool awaitingFirst_ = true;  // until a first page of the list arrives
    std::optional<std::int64_t> furtherUnderWay_;
    bool ended_ = false;  // a further page brought no rows
};

// The whole number a text holds (digits, an optional leading minus, within 64 bits).
std::optional<std::int64_t> wholeNumberIn(std::string_view text);

// The rows a list shows for a count the service sent: its whole number, 0 when it is none or
// negative, and never more than the rows held.
std::size_t shownRowCount(std::string_view count, std::size_t held);

// The stamp a paged operation's request functions give the envelope, so that the reply record
// (with its member `PagedList::Ticket ticket`) comes back with the ticket of its request.
template <class Received>
std::function<void(Received&)> ticketStamp(PagedList::Ticket ticket) {
    return [ticket](Received& reply) { reply.ticket = ticket; };
}
