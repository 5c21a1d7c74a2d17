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
// At most one further page is asked for at a time, none while a first-page request is under
// way, and a reply to a request made before the newest first-page request no longer belongs
// to the list: the screen drops it (nothing shown, no ladder). So rows are never appended twice
// and two lists are never mixed.
class PagedList {
  public:
    static inline const std::string kFirstPage = "1";
    static inline const std::string kOffset = "10";  // rows a page

    // What a request was made for; it travels with the request and comes back with its reply.
    struct Ticket {
        std::uint64_t generation = 0;
        std::int64_t page = 1;

        std::string pageText() const { return std::to_string(page); }
    };

    // A first-page request goes out now: every earlier request's reply is stale from now on.
    Ticket firstPage();
    // The last row came into view: the ticket of the next page to ask for, or none when every
    // page is loaded, a further page is under way or the first page has not arrived yet.
    std::optional<Ticket> nextPage();

    // Whether the reply to this ticket still belongs to the list.
    bool isCurrent(const Ticket& ticket) const { return ticket.generation == generation_; }

    // A good first-page reply: the page total is its `page_count` (none when that is not a
    // whole number), and the next page is 2.
    void firstPageArrived(const Ticket& ticket, std::string_view pageCount);
    // A further page's reply. A good one moves on to the page after it and takes its page
    // total; a refused one leaves the page to be asked for again.
    void nextPageArrived(const Ticket& ticket, bool ok, std::string_view pageCount);

    std::int64_t page() const { return page_; }            // the next page to ask for
    std::int64_t totalPage() const { return totalPage_; }  // pages the service has

  private:
    std::uint64_t generation_ = 0;
    std::int64_t page_ = 1;
    std::int64_t totalPage_ = 1;
    bool awaitingFirst_ = true;  // until a first page arrives
    bool furtherUnderWay_ = false;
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
