/*
 * Keeps the cells on screen in step with the data and the scroll position. Reloads, resizes and
 * scrolling only mark caches stale or ask for layout; layoutSubviews() then brings counts and
 * frames up to date in that order and swaps cells between the visible window and the pool. Queries
 * made between passes fill the same caches, so they can reach the data source before the pass
 * does. Data source and delegate calls may come back into the list, which is why flags are set and
 * maps updated before those calls.
 */
#include "platform/ui/ListView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/MainThread.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace platform {

ListView::ListView() = default;

ListView::ListView(Rect frame) : ScrollView(frame) {}

ListView::~ListView() = default;

void ListView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory) {
    PLATFORM_UI_MAIN_THREAD();
    factories_[reuseIdentifier] = std::move(factory);
}

bool ListView::hasPrototype(const std::string& reuseIdentifier) const {
    return factories_.count(reuseIdentifier) > 0;
}

std::shared_ptr<ReusableView> ListView::dequeueReusableView(const std::string& reuseIdentifier) {
    PLATFORM_UI_MAIN_THREAD();
    auto& pool = pool_[reuseIdentifier];
    if (!pool.empty()) {
        // Taken out of the pool before prepareForReuse() runs, so a dequeue made from there cannot
        // hand out the same cell.
        auto cell = std::move(pool.back());
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(reuseIdentifier);
    // packagingError() does not come back, so the call below it has a factory to run.
    if (factory == factories_.end() || !factory->second)
        Storyboard::packagingError("no cell prototype with the reuse identifier \"" +
                                   reuseIdentifier + "\" in " + kindName(kind()) + " \"" +
                                   identifier() + "\"");
    auto cell = factory->second();
    if (!cell)
        Storyboard::packagingError("the cell prototype \"" + reuseIdentifier + "\" made no cell");
    // recycle() reads this identifier to find the pool the cell goes back to.
    cell->reuseIdentifier_ = reuseIdentifier;
    return cell;
}

std::size_t ListView::reusePoolSize(const std::string& reuseIdentifier) const {
    auto it = pool_.find(reuseIdentifier);
    return it == pool_.end() ? 0 : it->second.size();
}

void ListView::setLoadsMoreRows(bool more) {
    PLATFORM_UI_MAIN_THREAD();
    loadsMoreRows_ = more;
}

// Cells on screen stay as they are until the pass, but a count asked for before then already comes
// from the new data.
void ListView::reloadData() {
    PLATFORM_UI_MAIN_THREAD();
    reloadPending_ = true;
    countsLoaded_ = false;
    framesValid_ = false;
    setNeedsLayout();
}

// Counts, cells and selection are kept; only the frames are worked out again.
void ListView::invalidateLayout() {
    framesValid_ = false;
    setNeedsLayout();
}

void ListView::loadCountsIfNeeded() const {
    if (countsLoaded_) return;
    auto* self = const_cast<ListView*>(this);
    const int sections = std::max(0, self->loadNumberOfSections());
    // While the rows are being asked for, a section not yet answered reads as 0 rows. Negative
    // answers also become 0.
    counts_.assign(static_cast<std::size_t>(sections), 0);
    // Marked before asking for the rows, so a data source that asks the list back is answered.
    countsLoaded_ = true;
    for (int s = 0; s < sections; ++s) counts_[s] = std::max(0, self->loadNumberOfItems(s));
    framesValid_ = false;
}

void ListView::ensureFrames() const {
    loadCountsIfNeeded();
    if (framesValid_) return;
    auto* self = const_cast<ListView*>(this);
    Size contentSize;
    frames_.clear();
    sectionStarts_.clear();
    uniformHeight_ = uniformRowHeight();
    if (uniformHeight_) {
        int rows = 0;
        // Counts {3, 0, 2} give starts {0, 3, 3} and 5 rows; at height 44 the contents are 220
        // high.
        for (int count : counts_) {
            sectionStarts_.push_back(rows);
            rows += count;
        }
        contentSize = {bounds().width(), rows * *uniformHeight_};
    } else {
        self->computeFrames(frames_, contentSize);
    }
    // Marked before the size and offset change, so a call back into the list from those finds the
    // frames ready instead of starting over.
    framesValid_ = true;
    if (contentSize == this->contentSize()) return;
    self->setContentSize(contentSize);
    // Contents that shrank below the offset would leave no row in view: pull the offset back
    // to the end, as the phone does.
    const Point most = maximumContentOffset();
    const Point offset = contentOffset();
    if (offset.x > most.x || offset.y > most.y)
        self->setContentOffset({std::min(offset.x, most.x), std::min(offset.y, most.y)});
}

int ListView::numberOfSections() const {
    loadCountsIfNeeded();
    return static_cast<int>(counts_.size());
}

int ListView::numberOfItems(int section) const {
    loadCountsIfNeeded();
    // A section out of range has no rows, which is how isValid() turns down a bad section without
    // a check of its own.
    if (section < 0 || section >= static_cast<int>(counts_.size())) return 0;
    return counts_[section];
}

int ListView::totalItems() const {
    loadCountsIfNeeded();
    int total = 0;
    for (int c : counts_) total += c;
    return total;
}

bool ListView::isValid(const IndexPath& indexPath) const {
    return indexPath.row >= 0 && indexPath.row < numberOfItems(indexPath.section);
}

Rect ListView::rectFor(const IndexPath& indexPath) const {
    if (!isValid(indexPath)) return {};
    ensureFrames();
    if (uniformHeight_) {
        // With counts {3, 0, 2} and height 44, row 1 of section 2 is index 3 + 1 = 4, at y 176.
        const int index = sectionStarts_[indexPath.section] + indexPath.row;
        return {0, index * *uniformHeight_, bounds().width(), *uniformHeight_};
    }
    // computeFrames() may fill in fewer frames than the counts promise; such a row gets an empty
    // rect.
    if (indexPath.section >= static_cast<int>(frames_.size()) ||
        indexPath.row >= static_cast<int>(frames_[indexPath.section].size()))
        return {};
    return frames_[indexPath.section][indexPath.row];
}

std::vector<IndexPath> ListView::indexPathsForVisible() const {
    std::vector<IndexPath> paths;
    for (const auto& entry : visible_) paths.push_back(entry.first);
    return paths;
}

std::vector<std::shared_ptr<ReusableView>> ListView::visibleViews() const {
    std::vector<std::shared_ptr<ReusableView>> cells;
    for (const auto& entry : visible_) cells.push_back(entry.second);
    return cells;
}

std::shared_ptr<ReusableView> ListView::viewAt(const IndexPath& indexPath) const {
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> ListView::indexPathFor(const ReusableView& cell) const {
    for (const auto& [path, view] : visible_)
        if (view.get() == &cell) return path;
    return std::nullopt;
}

bool ListView::canConfigure() const {
    return window() != nullptr && !isHiddenInHierarchy();
}

void ListView::layoutSubviews() {
    if (!canConfigure()) return;  // the reload stays pending until the list can show rows
    // Holds the list for the whole pass, since a delegate called from it may drop the last other
    // reference.
    auto keep = weak_from_this().lock();
    if (reloadPending_) {
        // Cleared before any call out, so a reload asked for during this pass stays pending for
        // the next one.
        reloadPending_ = false;
        selected_.reset();
        // Moved out first: viewAt() finds none of the old cells while they are announced as gone,
        // and the loop walks a map of its own.
        auto leaving = std::move(visible_);
        visible_.clear();
        for (const auto& [path, cell] : leaving) recycle(path, cell);
    }
    ensureFrames();
    updateVisibleWindow();
}

// The caller takes the cell out of visible_ first. The delegate hears of it while the cell is
// still in the list with its selected state, and only afterwards can the cell be dequeued again.
void ListView::recycle(const IndexPath& indexPath, const std::shared_ptr<ReusableView>& cell) {
    announceDidEndDisplaying(*cell, indexPath);
    cell->removeFromSuperview();
    cell->setSelected(false);
    pool_[cell->reuseIdentifier()].push_back(cell);
}

IndexPath ListView::pathOfUniformRow(int index) const {
    // The last section starting at or before the row.
    auto after = std::upper_bound(sectionStarts_.begin(), sectionStarts_.end(), index);
    // With starts {0, 3, 3} and counts {3, 0, 2}, row 3 lands in section 2 as its row 0.
    int section = static_cast<int>(after - sectionStarts_.begin()) - 1;
    // Empty sections share their start with the next one: take the one holding the row.
    while (section > 0 && index - sectionStarts_[section] >= counts_[section]) --section;
    return {index - sectionStarts_[section], section};
}

std::vector<std::pair<IndexPath, Rect>> ListView::rowsMeeting(const Rect& viewport) const {
    std::vector<std::pair<IndexPath, Rect>> rows;
    if (!uniformHeight_) {
        for (std::size_t s = 0; s < frames_.size(); ++s)
            for (std::size_t r = 0; r < frames_[s].size(); ++r)
                if (frames_[s][r].intersects(viewport))
                    rows.emplace_back(IndexPath(int(r), int(s)), frames_[s][r]);
        return rows;
    }
    const double height = *uniformHeight_;
    const double width = bounds().width();
    const Rect across{0, viewport.minY(), width, viewport.height()};
    // A height of 0 would divide by zero below. Rows start at x 0 and are as wide as the list, so
    // a viewport moved sideways past them meets none.
    if (height <= 0 || !across.intersects(viewport)) return rows;
    const int total = totalItems();
    // Row i spans [i * height, (i + 1) * height).
    int first = std::max(0, static_cast<int>(std::floor(viewport.minY() / height)));
    while (first < total && (first + 1) * height <= viewport.minY()) ++first;
    // Starts one row too far and trims back, which absorbs rounding in the division. With height
    // 44, plenty of rows and a viewport from 100 to 300, first is 2 and end goes from 8 to 7,
    // since row 7 starts at 308: rows 2 to 6.
    int end = std::min(total, static_cast<int>(std::ceil(viewport.maxY() / height)) + 1);
    while (end > first && (end - 1) * height >= viewport.maxY()) --end;
    for (int index = first; index < end; ++index)
        rows.emplace_back(pathOfUniformRow(index), Rect{0, index * height, width, height});
    return rows;
}

void ListView::updateVisibleWindow() {
    // Copied: a data source may reload while rows are configured.
    const auto wanted = rowsMeeting(bounds());
    auto frameOf = [&wanted](const IndexPath& path) -> const Rect* {
        for (const auto& [wantedPath, frame] : wanted)
            if (wantedPath == path) return &frame;
        return nullptr;
    };

    // Leaving rows go first, so their cells are in the pool when the rows coming in ask for one.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (const Rect* frame = frameOf(it->first)) {
            it->second->setFrame(*frame);
            ++it;
        } else {
            // Copied because erase() destroys the entry, and erased before recycle() so the list
            // no longer reports the row as visible when the delegate hears of it.
            auto [path, cell] = *it;
            it = visible_.erase(it);
            recycle(path, cell);
        }
    }
    for (const auto& [path, frame] : wanted) {
        if (visible_.count(path)) continue;
        auto cell = loadCell(path);
        if (!cell) Storyboard::packagingError("the data source gave no cell for a row");
        cell->setFrame(frame);
        // The data source may have added the cell to the list already.
        if (cell->superview().get() != this) addSubview(cell);
        // Recorded before the announcement, so viewAt() answers for the row from within it.
        visible_[path] = cell;
        // Pooled cells come back unselected; this restores the mark on a selected row that was
        // scrolled away.
        cell->setSelected(selected_ == path);
        announceWillDisplay(*cell, path);
    }
}

Point ListView::offsetFor(const IndexPath& indexPath, ScrollPosition position) const {
    // Asked before the bounds are read, since working out the frames can pull the offset back.
    const Rect rect = rectFor(indexPath);
    const Rect b = bounds();
    Point offset = b.origin;
    // The smallest move that shows the span. At offset 0 with extent 100, a row from 120 to 160
    // gives 60; one from 120 to 300 does not fit, so its start wins and gives 120.
    auto least = [](double current, double lo, double hi, double extent) {
        if (lo < current) return lo;
        if (hi > current + extent) return std::min(lo, hi - extent);
        return current;
    };
    switch (position) {
        case ScrollPosition::top:
            offset.y = rect.minY();
            break;
        case ScrollPosition::centeredVertically:
            offset.y = rect.midY() - b.height() / 2;
            break;
        case ScrollPosition::bottom:
            offset.y = rect.maxY() - b.height();
            break;
        case ScrollPosition::left:
            offset.x = rect.minX();
            break;
        case ScrollPosition::centeredHorizontally:
            offset.x = rect.midX() - b.width() / 2;
            break;
        case ScrollPosition::right:
            offset.x = rect.maxX() - b.width();
            break;
        case ScrollPosition::none:
            offset.x = least(offset.x, rect.minX(), rect.maxX(), b.width());
            offset.y = least(offset.y, rect.minY(), rect.maxY(), b.height());
            break;
    }
    const Point most = maximumContentOffset();
    offset.x = std::clamp(offset.x, 0.0, most.x);
    offset.y = std::clamp(offset.y, 0.0, most.y);
    return offset;
}

void ListView::scrollTo(const IndexPath& indexPath, ScrollPosition position, bool animated) {
    PLATFORM_UI_MAIN_THREAD();
    if (!isValid(indexPath)) return;
    ensureFrames();
    setContentOffset(offsetFor(indexPath, position), animated);
}

bool ListView::scrollThrough(const IndexPath& indexPath) {
    PLATFORM_UI_MAIN_THREAD();
    auto keep = weak_from_this().lock();
    if (!canConfigure()) return false;
    layoutIfNeeded();  // a pending reload first
    if (!canConfigure() || !isValid(indexPath)) return false;
    const bool horizontal = scrollsHorizontally();
    // One screenful at a time, as a member's swipes would, so no row is skipped.
    for (int guard = 0; guard < 100000; ++guard) {
        // Frames and goal are worked out anew each round, because configuring rows can change the
        // data or the sizes. The guard ends the loop if the goal keeps moving away.
        ensureFrames();
        const Point goal = offsetFor(indexPath, ScrollPosition::none);
        const Point now = bounds().origin;
        const double step = horizontal ? bounds().width() : bounds().height();
        if (step <= 0) return false;
        const double from = horizontal ? now.x : now.y;
        const double to = horizontal ? goal.x : goal.y;
        if (std::abs(to - from) < 1e-9) break;
        // With a screen of 400 and a goal of 1000 the stops are 400, 800 and 1000; the last step
        // is cut short so as not to overshoot.
        const double next = to > from ? std::min(to, from + step) : std::max(to, from - step);
        setContentOffset(horizontal ? Point{next, now.y} : Point{now.x, next});
        layoutIfNeeded();
        // The pass just run calls the data source and delegate, which may have hidden the list or
        // removed the row.
        if (!canConfigure() || !isValid(indexPath)) return false;
    }
    layoutIfNeeded();
    return viewAt(indexPath) != nullptr;
}

void ListView::select(const std::optional<IndexPath>& indexPath, bool) {
    PLATFORM_UI_MAIN_THREAD();
    if (selected_) {
        if (auto cell = viewAt(*selected_)) cell->setSelected(false);
    }
    // The path is not checked. A row out of view is marked when updateVisibleWindow() configures
    // it.
    selected_ = indexPath;
    if (selected_) {
        if (auto cell = viewAt(*selected_)) cell->setSelected(true);
    }
}

void ListView::deselect(const IndexPath& indexPath, bool animated) {
    if (selected_ == indexPath) select(std::nullopt, animated);
}

bool ListView::userSelect(const IndexPath& indexPath) {
    PLATFORM_UI_MAIN_THREAD();
    auto keep = weak_from_this().lock();
    if (!canConfigure()) return false;
    layoutIfNeeded();
    if (!isValid(indexPath)) return false;
    if (!viewAt(indexPath) && !scrollThrough(indexPath)) return false;
    const auto previous = selected_;
    // Tapping the selected row again skips the deselection but still announces the selection. For
    // another row, the old one is cleared before its announcement, so the delegate then finds
    // nothing selected.
    if (previous && *previous != indexPath) {
        select(std::nullopt);
        announceDidDeselect(*previous);
    }
    select(indexPath);
    announceDidSelect(indexPath);
    return true;
}

void ListView::setFrame(Rect frame) {
    // Compared before the base class stores the new frame. A mere move keeps the computed frames.
    const bool resized = frame.size != this->frame().size;
    ScrollView::setFrame(frame);
    if (resized) invalidateLayout();
}

void ListView::didMoveToWindow() {
    setNeedsLayout();
}

void ListView::visibilityMayHaveChanged() {
    // Picks up a reload that stayed pending while the list was hidden.
    if (!isHiddenInHierarchy()) setNeedsLayout();
}

void ListView::contentOffsetDidChange() {
    setNeedsLayout();
}

}  // namespace platform
