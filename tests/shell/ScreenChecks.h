#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

// Small readings of a screen that the driver's verbs do not give.
namespace shellcheck {

// Toasts lying on a screen's own view, shown or not (a covered screen keeps its toasts).
inline int toastsOn(const platform::View& root) {
    int n = 0;
    for (const auto& view : root.subviews()) n += view->identifier() == "toast";
    return n;
}

// The asset a picture shows ("" without one).
inline std::string assetOf(const std::shared_ptr<platform::Image>& image) {
    return image ? image->name() : "";
}
inline std::string assetOf(const platform::ImageView& view) {
    return assetOf(view.image());
}
inline std::string assetOf(const platform::Button& button) {
    return assetOf(button.image(platform::ControlState::normal));
}

// The class of the screen presented over `screen` ("none" when nothing is).
inline std::string presentedOver(const platform::ViewController& screen) {
    auto presented = screen.presentedViewController();
    return presented ? presented->className() : "none";
}

}  // namespace shellcheck
