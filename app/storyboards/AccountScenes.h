#pragma once

#include <memory>
#include <string>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/Color.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

// What the sign-in and registration scenes share.
namespace account_scene {

inline const platform::Color kBackground = platform::Color::fromRgb(20, 33, 61);

// An entry field with its placeholder.
std::shared_ptr<platform::TextField> field(platform::View& parent, const std::string& identifier,
                                           platform::Rect frame, const std::string& placeholder,
                                           bool secure = false);

// The busy overlay over the whole scene, with the indicator in its middle; both hidden until
// the screen shows them.
void addBusyViews(platform::View& root, const std::string& blurIdentifier,
                  std::shared_ptr<platform::BlurView>& blur,
                  std::shared_ptr<platform::ActivityIndicator>& indicator);

}  // namespace account_scene
