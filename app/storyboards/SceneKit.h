#pragma once

#include <memory>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// Small helpers the scene files build their layouts with.
namespace scene {

// A screen-sized root view.
std::shared_ptr<platform::View> root(platform::Color background = platform::Color::white());

// A view of kind V added to `parent` at `frame`, found by `identifier` (an outlet's name, or
// the action's name for a view with no outlet; empty for decoration).
template <class V>
std::shared_ptr<V> add(platform::View& parent, const std::string& identifier,
                       platform::Rect frame) {
    auto view = std::make_shared<V>(frame);
    view->setIdentifier(identifier);
    parent.addSubview(view);
    return view;
}

std::shared_ptr<platform::Label> label(platform::View& parent, const std::string& identifier,
                                       platform::Rect frame, const std::string& text,
                                       double fontSize = 15);
std::shared_ptr<platform::Button> button(platform::View& parent, const std::string& identifier,
                                         platform::Rect frame, const std::string& title);
std::shared_ptr<platform::ImageView> image(platform::View& parent, const std::string& identifier,
                                           platform::Rect frame, const std::string& asset);

}  // namespace scene
