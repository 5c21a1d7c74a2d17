/*
 * Shows a data source's items as cells placed by a flow layout, mostly as a typed front for
 * ListView. Public calls about items and selection pass on to the list's general methods, while
 * the protected overrides work the other way: through them the list obtains section counts, cells
 * and frames, and announces display and selection. Item sizes can come from the delegate for
 * single items or from the layout for all of them. The view owns its layout but neither its data
 * source nor its delegate, so both of those can vanish while it lives.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ListView.h"

namespace platform {

class CollectionView;

// Supplies the content. An implementer must give the item count and the cells, while the section
// count falls back to one, so a flat collection needs no override for it.
class CollectionViewDataSource {
  public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView& collectionView) { return 1; }
    virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& collectionView,
                                                              const IndexPath& indexPath) = 0;
};

// Every method has a default body, so a delegate overrides just the ones it cares about. The view
// reference tells apart several collections that share one delegate.
class CollectionViewDelegate {
  public:
    virtual ~CollectionViewDelegate() = default;
    // Absent: the flow layout's item size.
    virtual std::optional<Size> sizeForItemAt(CollectionView& collectionView,
                                              const IndexPath& indexPath) {
        return std::nullopt;
    }
    virtual void willDisplayCell(CollectionView& collectionView, CollectionViewCell& cell,
                                 const IndexPath& indexPath) {}
    virtual void didEndDisplayingCell(CollectionView& collectionView, CollectionViewCell& cell,
                                      const IndexPath& indexPath) {}
    virtual void didSelectItemAt(CollectionView& collectionView, const IndexPath& indexPath) {}
    virtual void didDeselectItemAt(CollectionView& collectionView, const IndexPath& indexPath) {}
};

// Items placed by a flow layout. See ListView for the reload, the visible window and reuse.
// Data source and delegate are held weakly.
class CollectionView : public ListView {
  public:
    CollectionView();
    explicit CollectionView(Rect frame);
    ~CollectionView() override;

    ViewKind kind() const override { return ViewKind::collection; }

    // Locks the weak pointer on each call, so the result is null once the source has gone or was
    // never set. Hold the returned pointer while using it, and keep an owner elsewhere.
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate);

    // The flow layout (never null).
    const std::shared_ptr<CollectionViewFlowLayout>& collectionViewLayout() const {
        return layout_;
    }

    void registerCell(const std::string& reuseIdentifier,
                      std::function<std::shared_ptr<CollectionViewCell>()> factory);
    // Shorthand that builds a factory from the type alone, as in registerCell<PhotoCell>("photo").
    // Cell must derive from CollectionViewCell and have a default constructor, otherwise the call
    // does not compile.
    template <class Cell>
    void registerCell(const std::string& reuseIdentifier) {
        registerCell(reuseIdentifier, [] { return std::make_shared<Cell>(); });
    }
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                            const IndexPath& indexPath = {});
    template <class Cell>
    std::shared_ptr<Cell> dequeue(const std::string& reuseIdentifier,
                                  const IndexPath& indexPath = {}) {
        // The cast gives null both for a null cell and for a cell of another class, so one test
        // covers the two cases.
        auto cell =
            std::dynamic_pointer_cast<Cell>(dequeueReusableCell(reuseIdentifier, indexPath));
        // Does not return, so callers of this template get a non-null Cell and need no check of
        // their own.
        if (!cell) wrongCellClass(reuseIdentifier);
        return cell;
    }

    int numberOfItemsInSection(int section) const { return numberOfItems(section); }
    // The visible cell of that item, null when it is not in the visible window.
    std::shared_ptr<CollectionViewCell> cellForItemAt(const IndexPath& indexPath) const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const { return indexPathsForVisible(); }
    Rect rectForItemAt(const IndexPath& indexPath) const { return rectFor(indexPath); }
    void scrollToItem(const IndexPath& indexPath, ScrollPosition position, bool animated = false) {
        scrollTo(indexPath, position, animated);
    }

    std::vector<IndexPath> indexPathsForSelectedItems() const;
    void selectItem(const std::optional<IndexPath>& indexPath, bool animated = false) {
        select(indexPath, animated);
    }
    void deselectItem(const IndexPath& indexPath, bool animated = false) {
        deselect(indexPath, animated);
    }
    bool userSelectItem(const IndexPath& indexPath) { return userSelect(indexPath); }

  protected:
    int loadNumberOfSections() override;
    int loadNumberOfItems(int section) override;
    // The list deals in ReusableView, whereas the data source and delegate deal in
    // CollectionViewCell. These overrides are where the two types meet.
    std::shared_ptr<ReusableView> loadCell(const IndexPath& indexPath) override;
    void announceWillDisplay(ReusableView& cell, const IndexPath& indexPath) override;
    void announceDidEndDisplaying(ReusableView& cell, const IndexPath& indexPath) override;
    void announceDidSelect(const IndexPath& indexPath) override;
    void announceDidDeselect(const IndexPath& indexPath) override;
    void computeFrames(std::vector<std::vector<Rect>>& frames, Size& contentSize) override;
    bool scrollsHorizontally() const override;

  private:
    friend class CollectionViewFlowLayout;
    // Not a template itself, so one definition serves every Cell type that dequeue is used with.
    [[noreturn]] static void wrongCellClass(const std::string& reuseIdentifier);

    // Weak, so a screen that owns this view and also acts as its data source forms no ownership
    // cycle. The same holds for the delegate.
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::shared_ptr<CollectionViewFlowLayout> layout_;
};

}  // namespace platform
