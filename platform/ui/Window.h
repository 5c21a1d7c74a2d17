#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {

// The screen's root view. Holds the root controller and, through the presented chain, every
// controller presented over it; the views of the controllers that show are its subviews.
class Window : public View {
  public:
    Window();  // the size of the screen (Application::screenBounds)
    explicit Window(Rect frame);
    ~Window() override;

    ViewKind kind() const override { return ViewKind::window; }

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // Replaces the whole stack; the new root appears when the window is visible.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // Makes this the application's key window and shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // The top of the presentation stack (the last presented, or the root).
    std::shared_ptr<ViewController> topViewController() const;
    // The top, descending into containers (the selected tab's controller).
    std::shared_ptr<ViewController> visibleViewController() const;
    // Root first, then each presented controller in order.
    std::vector<std::shared_ptr<ViewController>> presentationStack() const;

  private:
    friend class ViewController;
    friend class TabBarController;

    // Brings the views and appearance states in line with the stack: controllers leaving the
    // screen get will-disappear now and did-disappear later, those coming get will-appear
    // now and, after a layout pass, did-appear; then `completion`.
    void updateAppearance(bool animated, std::function<void()> completion = {});
    void collectShowing(const std::shared_ptr<ViewController>& controller,
                        std::vector<std::shared_ptr<ViewController>>& out) const;

    std::shared_ptr<ViewController> root_;
    std::vector<std::weak_ptr<ViewController>> showing_;
    bool visible_ = false;
};

}  // namespace platform
