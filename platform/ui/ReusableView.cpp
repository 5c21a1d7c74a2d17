/*
 * Keeps a cell's content view the same size as the cell, and records its selected and highlighted
 * flags.
 */
#include "platform/ui/ReusableView.h"

#include "platform/ui/MainThread.h"

namespace platform {

ReusableView::ReusableView() : ReusableView(Rect{}) {}

ReusableView::ReusableView(Rect frame) : View(frame), contentView_(std::make_shared<View>()) {
    addSubview(contentView_);
    // The base constructor took the frame before the content view existed, so this call sizes it.
    ReusableView::setFrame(frame);
}

void ReusableView::setSelected(bool selected, bool) {
    PLATFORM_UI_MAIN_THREAD();
    selected_ = selected;
}

void ReusableView::setHighlighted(bool highlighted, bool) {
    PLATFORM_UI_MAIN_THREAD();
    highlighted_ = highlighted;
}

void ReusableView::setFrame(Rect frame) {
    View::setFrame(frame);
    contentView_->setFrame({0, 0, frame.width(), frame.height()});
}

}  // namespace platform
