/*
 * Loads a controller's view on first use and keeps its links to other controllers. A presenter
 * owns what it presents and a parent owns its children, while the links back are weak. present and
 * dismiss first rewrite these links, then call the window's updateAppearance, which compares the
 * new stack with what was showing and sends the appearance events. With no window, or one without
 * a root, the completion is queued on the main loop instead.
 */
#include "platform/ui/ViewController.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace platform {

std::string typeDisplayName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    // Drop namespaces (outside template arguments): "app::SplashViewController" ->
    // "SplashViewController".
    const auto angle = name.find('<');
    // In app::Box<app::Item> the < is at 8, so the backward search finds the :: at 3, not the one
    // inside the arguments, and Box<app::Item> is left.
    const auto colons = name.rfind("::", angle == std::string::npos ? std::string::npos : angle);
    if (colons != std::string::npos) name = name.substr(colons + 2);
    return name;
}

ViewController::ViewController() = default;

ViewController::~ViewController() = default;

std::string ViewController::className() const {
    return typeDisplayName(typeid(*this));
}

std::shared_ptr<View> ViewController::view() {
    PLATFORM_UI_MAIN_THREAD();
    // loading_ makes a nested view() call from loadView return view_ as it stands, possibly null,
    // instead of loading again.
    if (!viewLoaded_ && !loading_) {
        // Holds the controller through loadView and viewDidLoad, in case either drops the last
        // outside reference.
        auto keep = weak_from_this().lock();
        loading_ = true;
        loadView();
        if (!view_) view_ = std::make_shared<View>(Application::shared().screenBounds());
        // Set again here because loadView assigns view_ directly, and a setView call in a
        // constructor finds weak_from_this still empty.
        view_->owner_ = weak_from_this();
        // Marked before viewDidLoad, so that a view() call inside it returns the view without
        // loading again.
        viewLoaded_ = true;
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadViewIfNeeded() {
    view();
}

void ViewController::setView(std::shared_ptr<View> view) {
    PLATFORM_UI_MAIN_THREAD();
    if (view_ && view_ != view) view_->owner_.reset();
    view_ = std::move(view);
    if (view_) view_->owner_ = weak_from_this();
}

void ViewController::loadView() {
    if (view_) return;  // given with setView
    if (sceneView_) {
        view_ = std::move(sceneView_);
        sceneView_.reset();
        return;
    }
    view_ = std::make_shared<View>(Application::shared().screenBounds());
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    return presenting_.lock();
}

std::shared_ptr<Window> ViewController::window() const {
    if (auto w = window_.lock()) return w;
    if (auto parent = parent_.lock()) return parent->window();
    if (view_) return view_->window();
    return nullptr;
}

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
    PLATFORM_UI_MAIN_THREAD();
    if (!controller || controller.get() == this) return;
    if (!controller->presenting_.expired() || !controller->parent_.expired())
        return;  // already shown
    auto w = window();
    if (!w) w = Application::shared().keyWindow();
    if (w && w->rootViewController() == controller) return;

    // Always on top of everything presented, also when called on a covered controller.
    std::shared_ptr<ViewController> top;
    if (w && w->rootViewController()) {
        top = w->topViewController();
    } else {
        top = shared_from_this();
        while (top->presented_) top = top->presented_;
    }
    top->presented_ = controller;
    controller->presenting_ = top;
    controller->window_ = w;
    // Loaded after the links are set, so viewDidLoad can already use presentingViewController.
    controller->loadViewIfNeeded();
    if (w && w->rootViewController()) {
        w->updateAppearance(animated, std::move(completion));
    } else if (completion) {
        MainLoop::shared().async(std::move(completion));
    }
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    PLATFORM_UI_MAIN_THREAD();
    auto target = shared_from_this();
    // A tab's controller is dismissed with its container.
    while (target->presenting_.expired()) {
        auto parent = target->parent_.lock();
        if (!parent) break;
        target = parent;
    }
    // If root R presents A and A presents B, B.dismiss removes B, A.dismiss removes A and B, and
    // R.dismiss, having no presenter, also removes A and B.
    auto presenter = target->presenting_.lock();
    if (!presenter) presenter = target;  // the root stays; everything above it goes

    std::vector<std::shared_ptr<ViewController>> removed;  // alive until the events have run
    for (auto c = presenter->presented_; c; c = c->presented_) removed.push_back(c);
    if (removed.empty()) {
        if (completion) MainLoop::shared().async(std::move(completion));
        return;
    }
    // Looked up before the loop below clears window_, which the fallback reads.
    auto w = presenter->window();
    if (!w) w = removed.front()->window_.lock();
    presenter->presented_.reset();
    for (const auto& c : removed) {
        c->presenting_.reset();
        c->presented_.reset();
        c->window_.reset();
    }
    if (w && w->rootViewController()) {
        w->updateAppearance(animated, std::move(completion));
    } else if (completion) {
        MainLoop::shared().async(std::move(completion));
    }
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
    PLATFORM_UI_MAIN_THREAD();
    if (!child || child.get() == this) return;
    // Adding a child that is already in this list moves it to the end instead of listing it twice.
    child->removeFromParentViewController();
    child->parent_ = weak_from_this();
    children_.push_back(std::move(child));
}

void ViewController::removeFromParentViewController() {
    PLATFORM_UI_MAIN_THREAD();
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last strong reference, so keep stops the erase from
    // destroying this controller midway; it is also the value searched for.
    auto keep = shared_from_this();
    parent_.reset();
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    // The search starts at the parent, so a tab bar controller does not find itself; the nearest
    // enclosing one is returned.
    for (auto c = parent_.lock(); c; c = c->parent_.lock()) {
        if (auto tabs = std::dynamic_pointer_cast<TabBarController>(c)) return tabs;
    }
    return nullptr;
}

}  // namespace platform
