/*
 * Hands out tickets for page requests and moves the page counters when replies come back.
 * firstPage starts a new generation, which makes older tickets stale, and both arrival methods
 * drop stale replies before touching any state. An unreadable page count becomes 0, which stops
 * further paging.
 */
#include "app/shell/PagedList.h"

#include <algorithm>
#include <charconv>

PagedList::Ticket PagedList::firstPage() {
    ++generation_;
    awaitingFirst_ = true;
    furtherUnderWay_ = false;  // its reply, if any, is stale now
    return {generation_, 1};
}

std::optional<PagedList::Ticket> PagedList::nextPage() {
    // With a total of 3, pages 2 and 3 are handed out; then page_ is 4 and no ticket is given.
    if (awaitingFirst_ || furtherUnderWay_ || totalPage_ < page_) return std::nullopt;
    furtherUnderWay_ = true;
    return Ticket{generation_, page_};
}

void PagedList::firstPageArrived(const Ticket& ticket, std::string_view pageCount) {
    if (!isCurrent(ticket)) return;
    awaitingFirst_ = false;
    furtherUnderWay_ = false;
    totalPage_ = wholeNumberIn(pageCount).value_or(0);
    page_ = 2;
}

void PagedList::nextPageArrived(const Ticket& ticket, bool ok, std::string_view pageCount) {
    if (!isCurrent(ticket)) return;
    // Cleared before `ok` is checked, so that a refused page can be asked for again.
    furtherUnderWay_ = false;
    if (!ok) return;
    totalPage_ = wholeNumberIn(pageCount).value_or(0);
    page_ = ticket.page + 1;
}

std::optional<std::int64_t> wholeNumberIn(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // "12a" stops at the letter, short of the end, so it is no number.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::size_t shownRowCount(std::string_view count, std::size_t held) {
    auto value = wholeNumberIn(count).value_or(0);
    if (value <= 0) return 0;
    return std::min(static_cast<std::size_t>(value), held);
}
