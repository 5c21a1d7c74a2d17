/*
 * Adds ready-styled views to a parent view: field() returns the one it makes, while addBusyViews()
 * hands its two back through the caller's pointers.
 */
#include "app/storyboards/AccountScenes.h"

#include "app/storyboards/SceneKit.h"

using namespace platform;

namespace account_scene {

std::shared_ptr<TextField> field(View& parent, const std::string& identifier, Rect frame,
                                 const std::string& placeholder, bool secure) {
    auto view = scene::add<TextField>(parent, identifier, frame);
    view->setPlaceholder(placeholder);
    view->setSecureTextEntry(secure);
    view->setBorderStyle(BorderStyle::roundedRect);
    view->setBackgroundColor(Color::white());
    return view;
}

void addBusyViews(View& root, const std::string& blurIdentifier, std::shared_ptr<BlurView>& blur,
                  std::shared_ptr<ActivityIndicator>& indicator) {
    const Rect bounds = root.bounds();
    blur = scene::add<BlurView>(root, blurIdentifier, bounds);
    // Added after the blur so that it lies above it. Half its side of 40 comes off the middle: in
    // a root 375 wide, x is 187.5 - 20 = 167.5.
    indicator = scene::add<ActivityIndicator>(
        root, "indicator", {bounds.size.width / 2 - 20, bounds.size.height / 2 - 20, 40, 40});
    indicator->setStyle(ActivityIndicatorStyle::whiteLarge);
    indicator->startAnimating();
}

}  // namespace account_scene
