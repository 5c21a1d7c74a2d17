/*
 * Adapts a list view to a grid of cells: it answers the list's questions from a data source,
 * passes display and selection events to a delegate, and computes the frames of a wrapping flow.
 * Both partners are held weakly, so each use locks them first and copes with their absence: no
 * source means no sections, items or cells, and no delegate means no events and default sizes. The
 * layout object supplies sizes, spacing and direction and points back to its view.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/ui/MainThread.h"
#include "platform/ui/Storyboard.h"

namespace platform {

CollectionView::CollectionView() : CollectionView(Rect{}) {}

CollectionView::CollectionView(Rect frame)
    : ListView(frame), layout_(std::make_shared<CollectionViewFlowLayout>()) {
    layout_->collection_ = this;
}

CollectionView::~CollectionView() {
    // The layout is held by a shared pointer and may outlive the view, so its raw pointer back is
    // cleared here.
    layout_->collection_ = nullptr;
}

void CollectionView::setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource) {
    PLATFORM_UI_MAIN_THREAD();
    dataSource_ = dataSource;
    // Counts and cells taken from the former source no longer hold.
    reloadData();
}

void CollectionView::setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate) {
    PLATFORM_UI_MAIN_THREAD();
    delegate_ = delegate;
    // The delegate can give item sizes, so a new one can change the frames even though the data is
    // the same.
    invalidateLayout();
}

void CollectionView::registerCell(const std::string& reuseIdentifier,
                                  std::function<std::shared_ptr<CollectionViewCell>()> factory) {
    registerCellFactory(reuseIdentifier,
                        [factory = std::move(factory)]() -> std::shared_ptr<ReusableView> {
                            // Calling an empty std::function would throw; an empty factory yields
                            // a null view instead.
                            return factory ? factory() : nullptr;
                        });
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& reuseIdentifier, const IndexPath&) {
    auto cell = std::dynamic_pointer_cast<CollectionViewCell>(dequeueReusableView(reuseIdentifier));
    // The cast gives null both for a missing view and for one of another class, so both cases are
    // reported here.
    if (!cell) wrongCellClass(reuseIdentifier);
    return cell;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAt(
    const IndexPath& indexPath) const {
    return std::dynamic_pointer_cast<CollectionViewCell>(viewAt(indexPath));
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    // Views that are not collection cells are left out, so the result can be shorter than
    // visibleViews().
    for (const auto& view : visibleViews())
        if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(view)) cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
    // The list keeps one selection at most, so the result has either no entry or one.
    if (auto selected = indexPathForSelected()) return {*selected};
    return {};
}

int CollectionView::loadNumberOfSections() {
    auto source = dataSource_.lock();
    return source ? source->numberOfSections(*this) : 0;
}

int CollectionView::loadNumberOfItems(int section) {
    auto source = dataSource_.lock();
    return source ? source->numberOfItemsInSection(*this, section) : 0;
}

std::shared_ptr<ReusableView> CollectionView::loadCell(const IndexPath& indexPath) {
    auto source = dataSource_.lock();
    if (!source) return nullptr;
    return source->cellForItemAt(*this, indexPath);
}

void CollectionView::announceWillDisplay(ReusableView& cell, const IndexPath& indexPath) {
    auto delegate = delegate_.lock();
    auto* item = dynamic_cast<CollectionViewCell*>(&cell);
    // The list deals in ReusableView, whereas the delegate expects a collection cell; a view of
    // another class is passed over silently.
    if (delegate && item) delegate->willDisplayCell(*this, *item, indexPath);
}

void CollectionView::announceDidEndDisplaying(ReusableView& cell, const IndexPath& indexPath) {
    auto delegate = delegate_.lock();
    auto* item = dynamic_cast<CollectionViewCell*>(&cell);
    if (delegate && item) delegate->didEndDisplayingCell(*this, *item, indexPath);
}

void CollectionView::announceDidSelect(const IndexPath& indexPath) {
    if (auto delegate = delegate_.lock()) delegate->didSelectItemAt(*this, indexPath);
}

void CollectionView::announceDidDeselect(const IndexPath& indexPath) {
    if (auto delegate = delegate_.lock()) delegate->didDeselectItemAt(*this, indexPath);
}

bool CollectionView::scrollsHorizontally() const {
    return layout_->scrollDirection() == ScrollDirection::horizontal;
}

// The flow: items fill a line and wrap to the next one; sections follow each other.
void CollectionView::computeFrames(std::vector<std::vector<Rect>>& frames, Size& contentSize) {
    // Locking once keeps the delegate alive for the whole pass, through all its size calls.
    auto delegate = delegate_.lock();
    const auto& layout = *layout_;
    const EdgeInsets inset = layout.sectionInset();
    const bool horizontal = scrollsHorizontally();
    const Rect b = bounds();
    const int sections = numberOfSections();
    // Starts each section with an empty list. Frames are then appended in item order, so
    // frames[s][i] belongs to item i of section s.
    frames.assign(static_cast<std::size_t>(sections), {});
    double along = 0;  // where the next section starts, in the scrolling direction
    for (int s = 0; s < sections; ++s) {
        const int items = numberOfItems(s);
        // "Along" is the scrolling direction and "across" the one in which a line fills, so one
        // loop serves both: for vertical scrolling along is y and across is x.
        double lineStart = along + (horizontal ? inset.left : inset.top);
        double across = horizontal ? inset.top : inset.left;
        const double acrossStart = across;
        const double acrossLimit = horizontal ? b.height() - inset.bottom : b.width() - inset.right;
        double lineThickness = 0;
        for (int i = 0; i < items; ++i) {
            Size size = layout.itemSize();
            // The delegate may decline by giving no value, and the layout's own size then stands.
            // The index path is written item first, then section.
            if (delegate) size = delegate->sizeForItemAt(*this, {i, s}).value_or(size);
            const double extentAcross = horizontal ? size.height : size.width;
            const double extentAlong = horizontal ? size.width : size.height;
            // Wraps only when the item would pass the limit; an exact fit stays. The first test
            // keeps an oversized item on the line it starts, where wrapping would only leave an
            // empty line. Example: width 320, insets of 10, items 100 by 50, item spacing 10, line
            // spacing 8. Items sit at x 10 and 120; the third would end at 330, past 310, so it
            // goes to x 10 and y 10 + 50 + 8 = 68.
            if (across > acrossStart && across + extentAcross > acrossLimit) {
                lineStart += lineThickness + layout.minimumLineSpacing();
                across = acrossStart;
                lineThickness = 0;
            }
            frames[s].push_back(horizontal ? Rect{lineStart, across, size.width, size.height}
                                           : Rect{across, lineStart, size.width, size.height});
            across += extentAcross + layout.minimumInteritemSpacing();
            // The thickest item sets how far the next line moves, so items of mixed sizes do not
            // overlap between lines.
            lineThickness = std::max(lineThickness, extentAlong);
        }
        // The last line's thickness is added here because only a wrap adds it inside the loop. In
        // the example the section ends at 68 + 50 + 10 = 128. An empty section still takes up its
        // two insets.
        along = lineStart + lineThickness + (horizontal ? inset.right : inset.bottom);
    }
    // Across the scrolling direction the content is just as large as the view, even if an
    // oversized item reaches beyond it.
    contentSize = horizontal ? Size{along, b.height()} : Size{b.width(), along};
}

void CollectionView::wrongCellClass(const std::string& reuseIdentifier) {
    Storyboard::packagingError("the cell prototype \"" + reuseIdentifier +
                               "\" is not of the class the collection asks for");
}

}  // namespace platform
