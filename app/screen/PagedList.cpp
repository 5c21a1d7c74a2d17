/*
 * Gives out a ticket for each page request and lets a reply change the paging state only while its
 * ticket is current. firstPage starts or joins a load, nextPage allows one further page at a time,
 * and the arrival calls set which page follows. The two free functions read counts held as text.
 */
#include "app/screen/PagedList.h"

#include <algorithm>
#include <charconv>

PagedList::Ticket PagedList::firstPage(std::string_view kind) {
    // Joins the first-page requests still unanswered, unless it asks for other rows.
    if (!awaitingFirst_ || kind != kind_) {
        ++generation_;
        kind_ = kind;
        awaitingFirst_ = true;
    }
    ++step_;  // a further page under way belongs to the rows being replaced
    furtherUnderWay_.reset();
    return {generation_, 1, false, 0};
}

std::optional<PagedList::Ticket> PagedList::nextPage() {
    // With a page count of "3", pages 2 and 3 are given out; page_ is then 4, and 3 < 4 refuses.
    if (awaitingFirst_ || furtherUnderWay_ || ended_ || totalPage_ < page_) return std::nullopt;
    furtherUnderWay_ = page_;
    return Ticket{generation_, page_, true, step_};
}

bool PagedList::isCurrent(const Ticket& ticket) const {
    if (ticket.generation != generation_) return false;
    // First-page tickets ignore step_, so joined requests stay current together.
    return !ticket.further || ticket.step == step_;
}

void PagedList::firstPageArrived(const Ticket& ticket, std::string_view pageCount) {
    if (!isCurrent(ticket)) return;
    awaitingFirst_ = false;
    ended_ = false;
    totalPage_ = wholeNumberIn(pageCount).value_or(0);
    page_ = 2;
    // Page 2 under way follows the page just shown; any later page would leave a gap.
    if (furtherUnderWay_ && *furtherUnderWay_ != page_) {
        ++step_;
        furtherUnderWay_.reset();
    }
}

void PagedList::nextPageArrived(const Ticket& ticket, bool ok, std::string_view pageCount,
                                std::size_t rowsAdded) {
    if (!isCurrent(ticket)) return;
    furtherUnderWay_.reset();
    // A failed page leaves page_ as it was, so the next call asks for it again.
    if (!ok) return;
    totalPage_ = wholeNumberIn(pageCount).value_or(0);
    page_ = ticket.page + 1;
    if (rowsAdded == 0) ended_ = true;
}

std::optional<std::int64_t> wholeNumberIn(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must parse: "12a" or an overflow gives nothing, while "-3" gives -3.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::size_t shownRowCount(std::string_view count, std::size_t held) {
    auto value = wholeNumberIn(count).value_or(0);
    // Tested before the cast, since a negative would become a huge size and show every held row.
    if (value <= 0) return 0;
    return std::min(static_cast<std::size_t>(value), held);
}
