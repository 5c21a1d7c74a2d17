/*
 * Keeps a spinner's style, colour and running flag, and ties visibility to that flag: starting and
 * stopping call setHidden only while hidesWhenStopped_ is on.
 */
#include "platform/ui/ActivityIndicator.h"

#include "platform/ui/MainThread.h"

namespace platform {

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style) : style_(style) {}

ActivityIndicator::ActivityIndicator(Rect frame)
    : View(frame), style_(ActivityIndicatorStyle::medium) {}

void ActivityIndicator::setStyle(ActivityIndicatorStyle style) {
    PLATFORM_UI_MAIN_THREAD();
    style_ = style;
}

void ActivityIndicator::setColor(std::optional<Color> color) {
    PLATFORM_UI_MAIN_THREAD();
    color_ = color;
}

void ActivityIndicator::startAnimating() {
    PLATFORM_UI_MAIN_THREAD();
    animating_ = true;
    if (hidesWhenStopped_) setHidden(false);
}

void ActivityIndicator::stopAnimating() {
    PLATFORM_UI_MAIN_THREAD();
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
    PLATFORM_UI_MAIN_THREAD();
    // Only the flag changes here: turning it on does not hide a spinner that is already stopped,
    // as visibility is next touched by start or stop.
    hidesWhenStopped_ = hides;
}

}  // namespace platform
