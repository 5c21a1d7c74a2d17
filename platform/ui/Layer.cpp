/*
 * Keeps a layer's drawing properties and its place in a tree of layers. Parents own their
 * sublayers through shared_ptr and children point back weakly, so the tree forms no ownership
 * cycle. Insertion always detaches first, which keeps a layer under one parent at a time.
 */
#include "platform/ui/Layer.h"

#include <algorithm>

#include "platform/ui/MainThread.h"

namespace platform {

Layer::Layer() = default;
Layer::~Layer() = default;

void Layer::setFrame(Rect frame) {
    PLATFORM_UI_MAIN_THREAD();
    frame_ = frame;
}

void Layer::setCornerRadius(double radius) {
    PLATFORM_UI_MAIN_THREAD();
    cornerRadius_ = radius;
}

void Layer::setBorderWidth(double width) {
    PLATFORM_UI_MAIN_THREAD();
    borderWidth_ = width;
}

void Layer::setBorderColor(std::optional<Color> color) {
    PLATFORM_UI_MAIN_THREAD();
    borderColor_ = color;
}

void Layer::setBackgroundColor(std::optional<Color> color) {
    PLATFORM_UI_MAIN_THREAD();
    backgroundColor_ = color;
}

void Layer::setMasksToBounds(bool masks) {
    PLATFORM_UI_MAIN_THREAD();
    masksToBounds_ = masks;
}

void Layer::setOpacity(double opacity) {
    PLATFORM_UI_MAIN_THREAD();
    opacity_ = opacity;
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    insertSublayer(std::move(layer), sublayers_.size());
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, std::size_t index) {
    PLATFORM_UI_MAIN_THREAD();
    if (!layer || layer.get() == this) return;
    layer->removeFromSuperlayer();
    // Clamped after the detach, which may have shortened this same list: re-adding one of three
    // sublayers arrives with index 3, finds two left and goes in at 2, the end.
    index = std::min(index, sublayers_.size());
    layer->superlayer_ = weak_from_this();
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), std::move(layer));
}

void Layer::removeFromSuperlayer() {
    PLATFORM_UI_MAIN_THREAD();
    auto keep = weak_from_this().lock();  // the superlayer may hold the last reference
    auto parent = superlayer_.lock();
    // Cleared even when the parent is already gone, so a layer without a parent passes through
    // harmlessly.
    superlayer_.reset();
    if (!parent) return;
    auto& list = parent->sublayers_;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const std::shared_ptr<Layer>& l) { return l.get() == this; }),
               list.end());
}

}  // namespace platform
