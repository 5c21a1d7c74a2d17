#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusableView.h"
#include "platform/ui/ScrollPosition.h"
#include "platform/ui/ScrollView.h"

namespace platform {

// What tables and collections share: prototypes by reuse identifier, the reuse pool, the
// deferred reload and the visible window of rows.
//
// - reloadData() only marks the data stale and posts a layout pass to the main queue, so it
//   runs after the current main-queue task; several reloads before it coalesce into one.
// - A layout pass (also after scrolling, a frame change, being shown or entering a window)
//   asks the data source for its counts if stale, then configures the rows whose frames
//   intersect the bounds (content offset and size): each row coming into view is asked for
//   from the data source (cell for row) and then announced (will display); rows leaving
//   the window go back to the pool. A list that is hidden (itself or through an ancestor) or
//   not in a window configures nothing and keeps its reload pending.
// - cellAt answers only for a row in the visible window.
class ListView : public ScrollView {
  public:
    using CellFactory = std::function<std::shared_ptr<ReusableView>()>;

    ListView();
    explicit ListView(Rect frame);
    ~ListView() override;

    // Prototypes: the scene registers a factory per reuse identifier.
    void registerCellFactory(const std::string& reuseIdentifier, CellFactory factory);
    bool hasPrototype(const std::string& reuseIdentifier) const;
    // A pooled cell of that identifier (after prepareForReuse), or a new one from the
    // prototype. An identifier without prototype stops the program (a packaging error).
    std::shared_ptr<ReusableView> dequeueReusableView(const std::string& reuseIdentifier);
    std::size_t reusePoolSize(const std::string& reuseIdentifier) const;

    void reloadData();
    bool hasPendingReload() const { return reloadPending_; }

    // Whether more rows come once the last row comes into view (a list the service sends a
    // page at a time, with pages still to come); the screen that pages it keeps it up to date.
    // The display tells a member who asks for a row past the end.
    bool loadsMoreRows() const { return loadsMoreRows_; }
    void setLoadsMoreRows(bool more);

    // Counts as of the last load (loading them now when a reload is pending).
    int numberOfSections() const;
    int numberOfItems(int section) const;
    int totalItems() const;

    // The visible window, in index order.
    std::vector<IndexPath> indexPathsForVisible() const;
    std::vector<std::shared_ptr<ReusableView>> visibleViews() const;
    std::shared_ptr<ReusableView> viewAt(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathFor(const ReusableView& cell) const;
    bool isValid(const IndexPath& indexPath) const;

    // The frame of a row or item in content coordinates.
    Rect rectFor(const IndexPath& indexPath) const;
    // Scrolls so that the index path stands at the position (clamped to the contents); the
    // rows are configured in the next layout pass.
    void scrollTo(const IndexPath& indexPath, ScrollPosition position, bool animated = false);

    // The member scrolls until the given row has come into view, a screenful at a time, so
    // that every row before it comes into view too (configured and announced, in order).
    // Runs the layout passes at once. False when the list is hidden, out of a window, or the
    // row does not exist.
    bool scrollThrough(const IndexPath& indexPath);

    // Selection (one at a time). In code: the delegate hears nothing.
    std::optional<IndexPath> indexPathForSelected() const { return selected_; }
    void select(const std::optional<IndexPath>& indexPath, bool animated = false);
    void deselect(const IndexPath& indexPath, bool animated = false);
    // The member taps a row: scrolls it into view if needed, selects it and tells the delegate.
    // False for a row that does not exist, or when hidden or out of a window.
    bool userSelect(const IndexPath& indexPath);

    // The sizes changed (layout or delegate): frames are computed again in the next pass.
    void invalidateLayout();

    void layoutSubviews() override;
    void setFrame(Rect frame) override;

  protected:
    // Subclasses answer from their data source, delegate and layout.
    virtual int loadNumberOfSections() = 0;
    virtual int loadNumberOfItems(int section) = 0;
    virtual std::shared_ptr<ReusableView> loadCell(const IndexPath& indexPath) = 0;
    virtual void announceWillDisplay(ReusableView& cell, const IndexPath& indexPath) = 0;
    virtual void announceDidEndDisplaying(ReusableView& cell, const IndexPath& indexPath) {}
    virtual void announceDidSelect(const IndexPath& indexPath) = 0;
    virtual void announceDidDeselect(const IndexPath& indexPath) {}
    // Frames of every item in content coordinates (sections in order), and the content size.
    virtual void computeFrames(std::vector<std::vector<Rect>>& frames, Size& contentSize) = 0;
    // Whether the list scrolls sideways (for scrollThrough).
    virtual bool scrollsHorizontally() const { return false; }
    // Rows of one height stacked top to bottom, section after section, as wide as the list:
    // their frames are worked out when asked for instead of kept, so a reload and a layout
    // pass cost what the rows in view cost, however many rows the list holds.
    virtual std::optional<double> uniformRowHeight() const { return std::nullopt; }

    void didMoveToWindow() override;
    void visibilityMayHaveChanged() override;
    void contentOffsetDidChange() override;

  private:
    bool canConfigure() const;
    void loadCountsIfNeeded() const;
    void ensureFrames() const;
    void updateVisibleWindow();
    void recycle(const IndexPath& indexPath, const std::shared_ptr<ReusableView>& cell);
    Point offsetFor(const IndexPath& indexPath, ScrollPosition position) const;
    // The rows whose frames meet the viewport, in order, with their frames.
    std::vector<std::pair<IndexPath, Rect>> rowsMeeting(const Rect& viewport) const;
    IndexPath pathOfUniformRow(int index) const;

    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<ReusableView>>> pool_;
    std::map<IndexPath, std::shared_ptr<ReusableView>> visible_;
    std::optional<IndexPath> selected_;
    bool reloadPending_ = true;
    bool loadsMoreRows_ = false;
    // Counts and frames are caches filled on demand.
    mutable std::vector<int> counts_;
    mutable bool countsLoaded_ = false;
    mutable std::vector<std::vector<Rect>> frames_;
    mutable std::optional<double> uniformHeight_;  // frames_ stays empty then
    mutable std::vector<int> sectionStarts_;       // each section's first row, counted through
    mutable bool framesValid_ = false;
};

}  // namespace platform
