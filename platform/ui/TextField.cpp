/*
 * Holds a field's text and styling, and runs editing as a small state machine around editing_.
 * becomeFirstResponder asks the delegate, sets the flag and announces the start;
 * resignFirstResponder clears it and announces the end; userType runs both around a text
 * replacement. Control actions go out before the matching delegate call. The plain setters only
 * store a value.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/MainThread.h"

namespace platform {

TextField::TextField() = default;

TextField::TextField(Rect frame) : Control(frame) {}

void TextField::setText(std::string text) {
    PLATFORM_UI_MAIN_THREAD();
    text_ = std::move(text);
}

void TextField::setPlaceholder(std::string placeholder) {
    PLATFORM_UI_MAIN_THREAD();
    placeholder_ = std::move(placeholder);
}

void TextField::setSecureTextEntry(bool secure) {
    PLATFORM_UI_MAIN_THREAD();
    secure_ = secure;
}

void TextField::setKeyboardType(KeyboardType type) {
    PLATFORM_UI_MAIN_THREAD();
    keyboard_ = type;
}

void TextField::setFont(Font font) {
    PLATFORM_UI_MAIN_THREAD();
    font_ = std::move(font);
}

void TextField::setTextColor(Color color) {
    PLATFORM_UI_MAIN_THREAD();
    textColor_ = color;
}

void TextField::setTextAlignment(TextAlignment alignment) {
    PLATFORM_UI_MAIN_THREAD();
    alignment_ = alignment;
}

void TextField::setBorderStyle(BorderStyle style) {
    PLATFORM_UI_MAIN_THREAD();
    borderStyle_ = style;
}

bool TextField::becomeFirstResponder() {
    PLATFORM_UI_MAIN_THREAD();
    if (editing_) return true;
    if (!isEnabled()) return false;
    // Handlers may drop the last outside reference to the field; this one keeps it alive until the
    // method returns.
    auto keep = weak_from_this().lock();
    auto delegate = delegate_.lock();
    if (delegate && !delegate->textFieldShouldBeginEditing(*this)) return false;
    // Set before the events, so a handler that calls becomeFirstResponder again gets true at once.
    editing_ = true;
    sendActions(ControlEvent::editingDidBegin);
    if (delegate) delegate->textFieldDidBeginEditing(*this);
    return true;
}

bool TextField::resignFirstResponder() {
    PLATFORM_UI_MAIN_THREAD();
    if (!editing_) return true;
    auto keep = weak_from_this().lock();
    editing_ = false;
    sendActions(ControlEvent::editingDidEnd);
    if (auto delegate = delegate_.lock()) delegate->textFieldDidEndEditing(*this);
    return true;
}

bool TextField::userType(const std::string& text) {
    PLATFORM_UI_MAIN_THREAD();
    if (!isEnabled()) return false;
    auto keep = weak_from_this().lock();
    // Also fails when the delegate vetoes editing, which leaves the text unchanged.
    if (!becomeFirstResponder()) return false;
    text_ = text;
    sendActions(ControlEvent::editingChanged);
    resignFirstResponder();
    return true;
}

}  // namespace platform
