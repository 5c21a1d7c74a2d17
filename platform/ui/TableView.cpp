/*
 * Adapts the generic list to tables: the load methods turn to the data source, and the announce
 * methods pass events to the delegate. Both objects are held weakly and locked for each call, so
 * without a data source the table reports zero sections, and without a delegate events are
 * dropped. computeFrames stacks the rows from top to bottom at full width. Cells come back from
 * the list as ReusableView and are cast to TableViewCell here.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/Storyboard.h"

namespace platform {

TableView::TableView() = default;

TableView::TableView(Rect frame) : ListView(frame) {}

void TableView::setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) {
    PLATFORM_UI_MAIN_THREAD();
    dataSource_ = dataSource;
    reloadData();
}

void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& delegate) {
    PLATFORM_UI_MAIN_THREAD();
    delegate_ = delegate;
    // The delegate supplies row heights, so a new one can move the rows.
    invalidateLayout();
}

void TableView::setRowHeight(double height) {
    PLATFORM_UI_MAIN_THREAD();
    rowHeight_ = height;
    invalidateLayout();
}

void TableView::registerCell(const std::string& reuseIdentifier,
                             std::function<std::shared_ptr<TableViewCell>()> factory) {
    // Wrapped because the list takes factories of the base cell type; an empty factory yields null
    // instead of throwing std::bad_function_call.
    registerCellFactory(reuseIdentifier,
                        [factory = std::move(factory)]() -> std::shared_ptr<ReusableView> {
                            return factory ? factory() : nullptr;
                        });
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                              const IndexPath&) {
    auto cell = std::dynamic_pointer_cast<TableViewCell>(dequeueReusableView(reuseIdentifier));
    // Covers both a null view and a cell of another class; wrongCellClass ends the program, so
    // callers get a non-null cell.
    if (!cell) wrongCellClass(reuseIdentifier);
    return cell;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAt(const IndexPath& indexPath) const {
    return std::dynamic_pointer_cast<TableViewCell>(viewAt(indexPath));
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (const auto& view : visibleViews())
        if (auto cell = std::dynamic_pointer_cast<TableViewCell>(view)) cells.push_back(cell);
    return cells;
}

int TableView::loadNumberOfSections() {
    auto source = dataSource_.lock();
    return source ? source->numberOfSections(*this) : 0;
}

int TableView::loadNumberOfItems(int section) {
    auto source = dataSource_.lock();
    return source ? source->numberOfRowsInSection(*this, section) : 0;
}

std::shared_ptr<ReusableView> TableView::loadCell(const IndexPath& indexPath) {
    auto source = dataSource_.lock();
    if (!source) return nullptr;
    return source->cellForRowAt(*this, indexPath);
}

void TableView::announceWillDisplay(ReusableView& cell, const IndexPath& indexPath) {
    auto delegate = delegate_.lock();
    // A cell of another class is skipped, as the delegate method takes a TableViewCell.
    auto* row = dynamic_cast<TableViewCell*>(&cell);
    if (delegate && row) delegate->willDisplayCell(*this, *row, indexPath);
}

void TableView::announceDidEndDisplaying(ReusableView& cell, const IndexPath& indexPath) {
    auto delegate = delegate_.lock();
    auto* row = dynamic_cast<TableViewCell*>(&cell);
    if (delegate && row) delegate->didEndDisplayingCell(*this, *row, indexPath);
}

void TableView::announceDidSelect(const IndexPath& indexPath) {
    if (auto delegate = delegate_.lock()) delegate->didSelectRowAt(*this, indexPath);
}

void TableView::announceDidDeselect(const IndexPath& indexPath) {
    if (auto delegate = delegate_.lock()) delegate->didDeselectRowAt(*this, indexPath);
}

void TableView::computeFrames(std::vector<std::vector<Rect>>& frames, Size& contentSize) {
    auto delegate = delegate_.lock();
    const double width = bounds().width();
    double y = 0;
    const int sections = numberOfSections();
    // One list per section, so a section without rows still has its empty entry and frames[s] is
    // valid below.
    frames.assign(static_cast<std::size_t>(sections), {});
    for (int s = 0; s < sections; ++s) {
        const int rows = numberOfItems(s);
        for (int r = 0; r < rows; ++r) {
            double height = rowHeight_;
            // Row comes first in the index path. With a row height of 44 and a delegate giving 60
            // for just the second of three rows, y runs 0, 44, 104 and the content height is 148.
            if (delegate) height = delegate->heightForRowAt(*this, {r, s}).value_or(rowHeight_);
            frames[s].push_back({0, y, width, height});
            y += height;
        }
    }
    contentSize = {width, y};
}

std::optional<double> TableView::uniformRowHeight() const {
    // A delegate may give each row its own height, so with one set no uniform height is promised,
    // even if it would return none.
    if (delegate_.lock()) return std::nullopt;
    return rowHeight_;
}

void TableView::wrongCellClass(const std::string& reuseIdentifier) {
    Storyboard::packagingError("the cell prototype \"" + reuseIdentifier +
                               "\" is not of the class the table asks for");
}

}  // namespace platform
