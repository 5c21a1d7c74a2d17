#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ListView.h"
#include "platform/ui/TableViewCell.h"

namespace platform {

class TableView;

class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView& tableView) { return 1; }
    virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAt(TableView& tableView,
                                                        const IndexPath& indexPath) = 0;
};

class TableViewDelegate {
  public:
    virtual ~TableViewDelegate() = default;
    // Absent: the table's rowHeight.
    virtual std::optional<double> heightForRowAt(TableView& tableView, const IndexPath& indexPath) {
        return std::nullopt;
    }
    virtual void willDisplayCell(TableView& tableView, TableViewCell& cell,
                                 const IndexPath& indexPath) {}
    virtual void didEndDisplayingCell(TableView& tableView, TableViewCell& cell,
                                      const IndexPath& indexPath) {}
    virtual void didSelectRowAt(TableView& tableView, const IndexPath& indexPath) {}
    virtual void didDeselectRowAt(TableView& tableView, const IndexPath& indexPath) {}
};

// Rows stacked top to bottom, section after section (no headers). See ListView for the
// reload, the visible window and reuse. Data source and delegate are held weakly.
class TableView : public ListView {
  public:
    TableView();
    explicit TableView(Rect frame);

    ViewKind kind() const override { return ViewKind::table; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TableViewDelegate>& delegate);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);

    // Prototype factory for a reuse identifier (the scene registers them).
    void registerCell(const std::string& reuseIdentifier,
                      std::function<std::shared_ptr<TableViewCell>()> factory);
    template <class Cell>
    void registerCell(const std::string& reuseIdentifier) {
        registerCell(reuseIdentifier, [] { return std::make_shared<Cell>(); });
    }
    // A pooled or new cell; stops the program for an unknown identifier.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                       const IndexPath& indexPath = {});
    // The same, as the prototype's class; a prototype of another class is a packaging error.
    template <class Cell>
    std::shared_ptr<Cell> dequeue(const std::string& reuseIdentifier,
                                  const IndexPath& indexPath = {}) {
        auto cell =
            std::dynamic_pointer_cast<Cell>(dequeueReusableCell(reuseIdentifier, indexPath));
        if (!cell) wrongCellClass(reuseIdentifier);
        return cell;
    }

    int numberOfRowsInSection(int section) const { return numberOfItems(section); }
    // The visible cell of that row, null when the row is not in the visible window.
    std::shared_ptr<TableViewCell> cellForRowAt(const IndexPath& indexPath) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const { return indexPathsForVisible(); }
    Rect rectForRowAt(const IndexPath& indexPath) const { return rectFor(indexPath); }
    void scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated = false) {
        scrollTo(indexPath, position, animated);
    }

    std::optional<IndexPath> indexPathForSelectedRow() const { return indexPathForSelected(); }
    void selectRow(const std::optional<IndexPath>& indexPath, bool animated = false) {
        select(indexPath, animated);
    }
    void deselectRow(const IndexPath& indexPath, bool animated = false) {
        deselect(indexPath, animated);
    }
    bool userSelectRow(const IndexPath& indexPath) { return userSelect(indexPath); }

  protected:
    int loadNumberOfSections() override;
    int loadNumberOfItems(int section) override;
    std::shared_ptr<ReusableView> loadCell(const IndexPath& indexPath) override;
    void announceWillDisplay(ReusableView& cell, const IndexPath& indexPath) override;
    void announceDidEndDisplaying(ReusableView& cell, const IndexPath& indexPath) override;
    void announceDidSelect(const IndexPath& indexPath) override;
    void announceDidDeselect(const IndexPath& indexPath) override;
    void computeFrames(std::vector<std::vector<Rect>>& frames, Size& contentSize) override;
    // Without a delegate every row has the table's row height.
    std::optional<double> uniformRowHeight() const override;

  private:
    [[noreturn]] static void wrongCellClass(const std::string& reuseIdentifier);

    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44;
};

}  // namespace platform
