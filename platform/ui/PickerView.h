#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class PickerView;

class PickerViewDataSource {
  public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents(PickerView& picker) = 0;
    virtual int numberOfRowsInComponent(PickerView& picker, int component) = 0;
};

class PickerViewDelegate {
  public:
    virtual ~PickerViewDelegate() = default;
    virtual std::optional<std::string> titleForRow(PickerView& picker, int row, int component) {
        return std::nullopt;
    }
    virtual void didSelectRow(PickerView& picker, int row, int component) {}
};

// Spinning wheels of rows, one per component. Counts and titles come from the data source
// and the delegate (held weakly) when asked; reloading keeps the selection where the rows
// still exist and moves it to the last row otherwise.
class PickerView : public View {
  public:
    PickerView();
    explicit PickerView(Rect frame);

    ViewKind kind() const override { return ViewKind::picker; }
    // The selected row's title of each component, joined by "|".
    std::string displayText() const override;

    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<PickerViewDataSource>& dataSource);
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PickerViewDelegate>& delegate);

    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    // The delegate's title ("" when it gives none).
    std::string titleForRow(int row, int component) const;
    std::vector<std::string> titles(int component) const;

    void reloadAllComponents();
    void reloadComponent(int component);

    // -1 when the component has no rows.
    int selectedRowInComponent(int component) const;
    // In code; the delegate hears nothing. Out-of-range rows are ignored.
    void selectRow(int row, int component, bool animated = false);

    // The member turns a wheel: selects and tells the delegate. False when out of range.
    bool userSelectRow(int row, int component);

  private:
    void clampSelection(int component);

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    mutable std::vector<int> selected_;
};

}  // namespace platform
