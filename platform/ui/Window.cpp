/*
 * Keeps the screen in step with the chain of controllers that starts at root_ and runs through
 * presented_. Root, presentation and visibility changes lead to updateAppearance, which works out
 * who should show, compares that with showing_ from the last pass, and sends will-events at once
 * and did-events from a main-loop task. The appearance state links the two halves: a did-event is
 * sent only if the controller is still in the state set with its will-event. The window must be
 * owned by a shared_ptr, since these calls use shared_from_this.
 */
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"

namespace platform {

Window::Window() : Window(Application::shared().screenBounds()) {}

Window::Window(Rect frame) : View(frame) {}

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    PLATFORM_UI_MAIN_THREAD();
    if (controller == root_) return;
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    auto old = root_;  // alive until the events have run
    if (old) old->window_.reset();
    root_ = std::move(controller);
    if (root_) root_->window_ = self;
    // A window not yet visible just stores the root; makeKeyAndVisible runs the appearance pass
    // later.
    if (visible_) updateAppearance(false);
}

void Window::makeKeyAndVisible() {
    PLATFORM_UI_MAIN_THREAD();
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Application::shared().setKeyWindow(self);
    // Checked after setKeyWindow, so a window already visible can become key again without another
    // appearance pass.
    if (visible_) return;
    visible_ = true;
    updateAppearance(false);
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

std::shared_ptr<ViewController> Window::topViewController() const {
    auto c = root_;
    while (c && c->presented_) c = c->presented_;
    return c;
}

std::shared_ptr<ViewController> Window::visibleViewController() const {
    auto c = topViewController();
    while (c) {
        auto children = c->visibleChildViewControllers();
        if (children.empty()) break;
        c = children.back();
    }
    return c;
}

std::vector<std::shared_ptr<ViewController>> Window::presentationStack() const {
    std::vector<std::shared_ptr<ViewController>> stack;
    for (auto c = root_; c; c = c->presented_) stack.push_back(c);
    return stack;
}

void Window::collectShowing(const std::shared_ptr<ViewController>& controller,
                            std::vector<std::shared_ptr<ViewController>>& out) const {
    // The container goes in before its children. will-appear follows this order and will-disappear
    // walks it backwards, so children are told first on the way out.
    out.push_back(controller);
    for (const auto& child : controller->visibleChildViewControllers()) collectShowing(child, out);
}

void Window::updateAppearance(bool animated, std::function<void()> completion) {
    PLATFORM_UI_MAIN_THREAD();
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    const auto stack = presentationStack();

    // What shows: the last full-screen controller of the stack and everything above it.
    std::size_t firstShown = 0;
    // A stack of root, A (full screen) and B (over full screen) gives 1, so A and B show and the
    // root does not. The root's own style is not looked at, as index 0 is the starting value.
    for (std::size_t i = 1; i < stack.size(); ++i)
        if (stack[i]->modalPresentationStyle() == ModalPresentationStyle::fullScreen)
            firstShown = i;
    std::vector<std::shared_ptr<ViewController>> shownStack;
    std::vector<std::shared_ptr<ViewController>> next;
    if (visible_) {
        shownStack.assign(stack.begin() + static_cast<std::ptrdiff_t>(firstShown), stack.end());
        for (const auto& c : shownStack) collectShowing(c, next);
    }

    std::vector<std::shared_ptr<ViewController>> previous;
    // Controllers destroyed since the last pass drop out here, as showing_ holds them weakly.
    for (const auto& weak : showing_)
        if (auto c = weak.lock()) previous.push_back(c);
    auto contains = [](const std::vector<std::shared_ptr<ViewController>>& list,
                       const ViewController* c) {
        return std::any_of(list.begin(), list.end(), [c](const auto& e) { return e.get() == c; });
    };
    std::vector<std::shared_ptr<ViewController>> leaving, coming;
    for (const auto& c : previous)
        if (!contains(next, c.get())) leaving.push_back(c);
    for (const auto& c : next)
        if (!contains(previous, c.get())) coming.push_back(c);

    // Stored before the will-events run, so a present or dismiss made inside one is compared with
    // this pass's result, not the previous one.
    showing_.clear();
    for (const auto& c : next) showing_.push_back(c);

    for (const auto& c : coming) c->loadViewIfNeeded();  // a tab shown for the first time loads now
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) {
        (*it)->setAppearance(AppearanceState::disappearing);
        (*it)->viewWillDisappear(animated);
    }
    for (const auto& c : coming) {
        c->setAppearance(AppearanceState::appearing);
        c->viewWillAppear(animated);
    }

    // Views: the shown stack's views are the window's subviews, in order; a tab that goes
    // away leaves its container's view.
    for (const auto& c : leaving) {
        auto view = c->viewIfLoaded();
        if (!view) continue;
        auto parent = c->parentViewController();
        // A child leaving together with its container stays in the container's view, ready to
        // return with it.
        if (view->superview().get() == this || (parent && contains(next, parent.get())))
            view->removeFromSuperview();
    }
    for (const auto& c : stack) {
        if (contains(shownStack, c.get())) continue;
        if (auto view = c->viewIfLoaded(); view && view->superview().get() == this)
            view->removeFromSuperview();
    }
    for (const auto& c : shownStack) {
        auto view = c->view();
        if (view->frame() != bounds()) view->setFrame(bounds());
        addSubview(view);  // moves it above the ones before
    }
    for (const auto& c : next) {
        if (auto parent = c->parentViewController(); parent && contains(next, parent.get()))
            parent->placeChildView(*c);
    }

    // The did-events follow the layout pass the views just asked for.
    MainLoop::shared().async([leaving, coming, animated, completion = std::move(completion)] {
        // The task's own copies of both lists keep the controllers alive until their did-events
        // have run.
        for (const auto& c : leaving) {
            // If a controller is presented full screen over the root and dismissed before this
            // task runs, the task finds the root appearing again and the controller disappearing,
            // so it skips both. The second pass's task then sends their did-events.
            if (c->appearanceState() != AppearanceState::disappearing) continue;
            c->setAppearance(AppearanceState::disappeared);
            c->viewDidDisappear(animated);
        }
        for (const auto& c : coming) {
            if (c->appearanceState() != AppearanceState::appearing) continue;
            c->setAppearance(AppearanceState::appeared);
            c->viewDidAppear(animated);
        }
        if (completion) completion();
    });
}

}  // namespace platform
