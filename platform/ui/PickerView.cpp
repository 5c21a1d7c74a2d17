/*
 * Keeps one chosen row per component, while counts and titles are asked of the data source and
 * delegate on each call and not cached. Both are held weakly: without a source there are no
 * components, without a delegate titles are empty. Stored rows can therefore outlive the data, so
 * reading clamps them and a reload writes the clamped values back.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>

#include "platform/ui/MainThread.h"

namespace platform {

PickerView::PickerView() = default;

PickerView::PickerView(Rect frame) : View(frame) {}

std::string PickerView::displayText() const {
    std::string text;
    const int components = numberOfComponents();
    for (int c = 0; c < components; ++c) {
        // A component without rows still keeps its place, as in "May||12".
        if (c) text += "|";
        const int row = selectedRowInComponent(c);
        if (row >= 0) text += titleForRow(row, c);
    }
    return text;
}

void PickerView::setDataSource(const std::shared_ptr<PickerViewDataSource>& dataSource) {
    PLATFORM_UI_MAIN_THREAD();
    dataSource_ = dataSource;
}

void PickerView::setDelegate(const std::shared_ptr<PickerViewDelegate>& delegate) {
    PLATFORM_UI_MAIN_THREAD();
    delegate_ = delegate;
}

int PickerView::numberOfComponents() const {
    auto source = dataSource_.lock();
    if (!source) return 0;
    return std::max(0, source->numberOfComponents(const_cast<PickerView&>(*this)));
}

int PickerView::numberOfRowsInComponent(int component) const {
    auto source = dataSource_.lock();
    if (!source || component < 0 || component >= numberOfComponents()) return 0;
    return std::max(0, source->numberOfRowsInComponent(const_cast<PickerView&>(*this), component));
}

std::string PickerView::titleForRow(int row, int component) const {
    auto delegate = delegate_.lock();
    if (!delegate) return {};
    return delegate->titleForRow(const_cast<PickerView&>(*this), row, component).value_or("");
}

std::vector<std::string> PickerView::titles(int component) const {
    std::vector<std::string> all;
    const int rows = numberOfRowsInComponent(component);
    for (int r = 0; r < rows; ++r) all.push_back(titleForRow(r, component));
    return all;
}

void PickerView::clampSelection(int component) {
    if (component < 0) return;
    // Components not chosen yet start at row 0.
    if (selected_.size() <= static_cast<std::size_t>(component)) selected_.resize(component + 1, 0);
    const int rows = numberOfRowsInComponent(component);
    int& row = selected_[component];
    // No rows is a case apart, since std::clamp needs an upper bound not below the lower. Row 30
    // with 28 rows left becomes 27.
    row = rows == 0 ? 0 : std::clamp(row, 0, rows - 1);
}

void PickerView::reloadAllComponents() {
    PLATFORM_UI_MAIN_THREAD();
    const int components = numberOfComponents();
    // Drops the choices of components that are gone.
    selected_.resize(components, 0);
    for (int c = 0; c < components; ++c) clampSelection(c);
}

void PickerView::reloadComponent(int component) {
    PLATFORM_UI_MAIN_THREAD();
    clampSelection(component);
}

int PickerView::selectedRowInComponent(int component) const {
    const int rows = numberOfRowsInComponent(component);
    if (rows == 0) return -1;
    // A negative component has returned above with 0 rows, so the cast is sound.
    const int row =
        static_cast<std::size_t>(component) < selected_.size() ? selected_[component] : 0;
    return std::clamp(row, 0, rows - 1);
}

void PickerView::selectRow(int row, int component, bool) {
    PLATFORM_UI_MAIN_THREAD();
    // A component out of range counts 0 rows and is refused here too, which bounds the resize
    // below.
    if (row < 0 || row >= numberOfRowsInComponent(component)) return;
    if (selected_.size() <= static_cast<std::size_t>(component)) selected_.resize(component + 1, 0);
    selected_[component] = row;
}

bool PickerView::userSelectRow(int row, int component) {
    PLATFORM_UI_MAIN_THREAD();
    if (row < 0 || row >= numberOfRowsInComponent(component)) return false;
    // Keeps the picker alive if the delegate lets go of it. The row is stored before the delegate
    // is told, so it reads the new choice, and choosing the same row again still tells it.
    auto keep = weak_from_this().lock();
    selectRow(row, component);
    if (auto delegate = delegate_.lock()) delegate->didSelectRow(*this, row, component);
    return true;
}

}  // namespace platform
