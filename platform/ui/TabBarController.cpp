/*
 * Switches between child controllers, with the selected index deciding which one counts as
 * visible. A tap goes through userSelectTab, which asks the delegate and then uses
 * setSelectedIndex, the path code takes directly. A change made while showing asks the window to
 * update appearance; otherwise just the state changes.
 */
#include "platform/ui/TabBarController.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Window.h"

namespace platform {

TabBarController::TabBarController() = default;

void TabBarController::loadView() {
    ViewController::loadView();
}

void TabBarController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers) {
    PLATFORM_UI_MAIN_THREAD();
    // A copy, since removing children changes the list being walked.
    auto old = childViewControllers();
    for (const auto& child : old) child->removeFromParentViewController();
    for (auto& child : controllers) addChildViewController(std::move(child));
    // An index still in range is kept: with two new children 1 stays 1, while 3 becomes 0.
    if (selectedIndex_ >= static_cast<int>(childViewControllers().size())) selectedIndex_ = 0;
    if (isShowing()) {
        if (auto w = window()) w->updateAppearance(false);
    }
}

void TabBarController::setSelectedIndex(int index) {
    PLATFORM_UI_MAIN_THREAD();
    if (index < 0 || index >= static_cast<int>(childViewControllers().size())) return;
    if (index == selectedIndex_) return;
    selectedIndex_ = index;
    if (isShowing()) {
        if (auto w = window()) w->updateAppearance(false);
    }
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    const auto& children = childViewControllers();
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(children.size())) return nullptr;
    return children[selectedIndex_];
}

bool TabBarController::userSelectTab(int index) {
    PLATFORM_UI_MAIN_THREAD();
    const auto& children = childViewControllers();
    if (index < 0 || index >= static_cast<int>(children.size())) return false;
    // Delegate calls may drop other references to this controller or the target, so both are held
    // until the end.
    auto keep = shared_from_this();
    auto target = children[index];
    auto delegate = delegate_.lock();
    // Tapping the current tab also reaches the delegate, though setSelectedIndex then does
    // nothing.
    if (delegate && !delegate->shouldSelect(*this, *target)) return false;
    setSelectedIndex(index);
    if (delegate) delegate->didSelect(*this, *target);
    return true;
}

std::vector<std::shared_ptr<ViewController>> TabBarController::visibleChildViewControllers() const {
    if (auto selected = selectedViewController()) return {selected};
    return {};
}

void TabBarController::placeChildView(ViewController& child) {
    auto container = view();
    auto childView = child.view();
    const Rect b = container->bounds();
    // Bounds 600 high leave 551 for the child; bounds lower than the bar give height 0, not a
    // negative one.
    childView->setFrame({0, 0, b.width(), std::max(0.0, b.height() - tabBarHeight)});
    if (childView->superview() != container) container->addSubview(childView);
}

}  // namespace platform
