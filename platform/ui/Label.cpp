/*
 * Stores the text and styling that a display reads back through the getters. The setters only
 * replace the stored value, without resizing the label, and belong on the main thread; both
 * constructors switch user interaction off.
 */
#include "platform/ui/Label.h"

#include "platform/ui/MainThread.h"

namespace platform {

Label::Label() {
    setUserInteractionEnabled(false);
}

Label::Label(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void Label::setText(std::string text) {
    PLATFORM_UI_MAIN_THREAD();
    text_ = std::move(text);
}

void Label::setFont(Font font) {
    PLATFORM_UI_MAIN_THREAD();
    font_ = std::move(font);
}

void Label::setTextColor(Color color) {
    PLATFORM_UI_MAIN_THREAD();
    textColor_ = color;
}

void Label::setTextAlignment(TextAlignment alignment) {
    PLATFORM_UI_MAIN_THREAD();
    alignment_ = alignment;
}

void Label::setNumberOfLines(int lines) {
    PLATFORM_UI_MAIN_THREAD();
    numberOfLines_ = lines;
}

}  // namespace platform
