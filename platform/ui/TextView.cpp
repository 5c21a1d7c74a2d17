/*
 * Holds text and styling on top of a scroll view. The setters only store, while userType swaps the
 * text and reports begin, change and end to the delegate in that order, with no editing state kept
 * between calls.
 */
#include "platform/ui/TextView.h"

#include "platform/ui/MainThread.h"

namespace platform {

TextView::TextView() = default;

TextView::TextView(Rect frame) : ScrollView(frame) {}

void TextView::setText(std::string text) {
    PLATFORM_UI_MAIN_THREAD();
    text_ = std::move(text);
}

void TextView::setFont(Font font) {
    PLATFORM_UI_MAIN_THREAD();
    font_ = std::move(font);
}

void TextView::setTextColor(Color color) {
    PLATFORM_UI_MAIN_THREAD();
    textColor_ = color;
}

void TextView::setTextAlignment(TextAlignment alignment) {
    PLATFORM_UI_MAIN_THREAD();
    alignment_ = alignment;
}

void TextView::setEditable(bool editable) {
    PLATFORM_UI_MAIN_THREAD();
    editable_ = editable;
}

void TextView::setSelectable(bool selectable) {
    PLATFORM_UI_MAIN_THREAD();
    selectable_ = selectable;
}

bool TextView::userType(const std::string& text) {
    PLATFORM_UI_MAIN_THREAD();
    if (!editable_) return false;
    auto keep = weak_from_this().lock();
    // Locked once, so the same delegate hears all three steps even if a callback replaces it or
    // drops its last outside reference.
    auto delegate = delegate_.lock();
    if (delegate) delegate->textViewDidBeginEditing(*this);
    text_ = text;
    if (delegate) delegate->textViewDidChange(*this);
    if (delegate) delegate->textViewDidEndEditing(*this);
    return true;
}

}  // namespace platform
