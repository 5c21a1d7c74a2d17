/*
 * Keeps a content view filling the blur view: each frame change also resizes the child, placed at
 * the origin of its parent's coordinates.
 */
#include "platform/ui/BlurView.h"

#include "platform/ui/MainThread.h"

namespace platform {

BlurView::BlurView(BlurStyle style) : BlurView(Rect{}, style) {}

BlurView::BlurView(Rect frame, BlurStyle style)
    : View(frame), style_(style), contentView_(std::make_shared<View>()) {
    addSubview(contentView_);
    // The View constructor cannot reach this override, so the content view is sized here, once it
    // exists.
    BlurView::setFrame(frame);
}

void BlurView::setStyle(BlurStyle style) {
    PLATFORM_UI_MAIN_THREAD();
    style_ = style;
}

void BlurView::setFrame(Rect frame) {
    View::setFrame(frame);
    contentView_->setFrame({0, 0, frame.width(), frame.height()});
}

}  // namespace platform
