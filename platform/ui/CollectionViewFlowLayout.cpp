/*
 * Stores layout settings and asks the attached collection to lay itself out again after each
 * change. A setter writes its value before it calls invalidate, so a layout pass started from
 * there sees the new value.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include "platform/ui/ListView.h"
#include "platform/ui/MainThread.h"

namespace platform {

void CollectionViewFlowLayout::invalidate() {
    PLATFORM_UI_MAIN_THREAD();
    // Without an attached collection the setting is simply kept.
    if (collection_) collection_->invalidateLayout();
}

void CollectionViewFlowLayout::setItemSize(Size size) {
    itemSize_ = size;
    invalidate();
}

void CollectionViewFlowLayout::setScrollDirection(ScrollDirection direction) {
    direction_ = direction;
    invalidate();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
    lineSpacing_ = spacing;
    invalidate();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
    interitemSpacing_ = spacing;
    invalidate();
}

void CollectionViewFlowLayout::setSectionInset(EdgeInsets insets) {
    sectionInset_ = insets;
    invalidate();
}

}  // namespace platform
