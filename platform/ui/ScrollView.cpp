/*
 * Scrolls by moving the origin of the view's bounds, so the content offset has no field of its
 * own. Offset changes go through setBounds, which stores the bounds, then calls the subclass hook,
 * then the delegate. The other setters just record their value.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>

#include "platform/ui/MainThread.h"

namespace platform {

ScrollView::ScrollView() = default;

ScrollView::ScrollView(Rect frame) : View(frame) {}

void ScrollView::setContentSize(Size size) {
    PLATFORM_UI_MAIN_THREAD();
    contentSize_ = size;
}

void ScrollView::setContentOffset(Point offset, bool) {
    setBounds({offset, bounds().size});
}

void ScrollView::setBounds(Rect bounds) {
    // Compared before the base call overwrites the old origin; a change of size alone notifies
    // nobody.
    const bool moved = bounds.origin != this->bounds().origin;
    View::setBounds(bounds);
    if (!moved) return;
    contentOffsetDidChange();
    if (auto delegate = scrollDelegate_.lock()) delegate->scrollViewDidScroll(*this);
}

void ScrollView::setContentInset(EdgeInsets insets) {
    PLATFORM_UI_MAIN_THREAD();
    contentInset_ = insets;
}

void ScrollView::setScrollIndicatorInsets(EdgeInsets insets) {
    PLATFORM_UI_MAIN_THREAD();
    indicatorInsets_ = insets;
}

void ScrollView::setScrollEnabled(bool enabled) {
    PLATFORM_UI_MAIN_THREAD();
    scrollEnabled_ = enabled;
}

void ScrollView::setPagingEnabled(bool enabled) {
    PLATFORM_UI_MAIN_THREAD();
    pagingEnabled_ = enabled;
}

void ScrollView::setShowsVerticalScrollIndicator(bool shows) {
    PLATFORM_UI_MAIN_THREAD();
    showsVertical_ = shows;
}

void ScrollView::setShowsHorizontalScrollIndicator(bool shows) {
    PLATFORM_UI_MAIN_THREAD();
    showsHorizontal_ = shows;
}

// With content 1000 high, a bottom inset of 20 and bounds 600 high, the limit is 420; content 300
// high gives -280, raised to 0.
Point ScrollView::maximumContentOffset() const {
    const Rect b = bounds();
    return {std::max(0.0, contentSize_.width + contentInset_.right - b.width()),
            std::max(0.0, contentSize_.height + contentInset_.bottom - b.height())};
}

}  // namespace platform
