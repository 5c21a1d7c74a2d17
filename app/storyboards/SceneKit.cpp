/*
 * Builds the plain views of a scene: each helper makes one view, hangs it in its parent at a fixed
 * frame through add, then sets its text, font or image. The pointer handed back is for the caller
 * to keep in an outlet or to drop.
 */
#include "app/storyboards/SceneKit.h"

using namespace platform;

namespace scene {

// The size is read from the screen at each call, while the scenes place their children at fixed
// coordinates, so another screen size changes this view and not the layout inside it.
std::shared_ptr<View> root(Color background) {
    auto view = std::make_shared<View>(Application::shared().screenBounds());
    view->setBackgroundColor(background);
    return view;
}

std::shared_ptr<Label> label(View& parent, const std::string& identifier, Rect frame,
                             const std::string& text, double fontSize) {
    auto view = add<Label>(parent, identifier, frame);
    view->setText(text);
    view->setFont(Font::system(fontSize));
    return view;
}

std::shared_ptr<Button> button(View& parent, const std::string& identifier, Rect frame,
                               const std::string& title) {
    auto view = add<Button>(parent, identifier, frame);
    view->setTitle(title, ControlState::normal);
    return view;
}

std::shared_ptr<ImageView> image(View& parent, const std::string& identifier, Rect frame,
                                 const std::string& asset) {
    auto view = add<ImageView>(parent, identifier, frame);
    view->setImage(Image::named(asset));
    return view;
}

}  // namespace scene
