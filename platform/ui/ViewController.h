#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform {

class TabBarController;
class Window;

// How a presented controller covers the one beneath: full screen hides it (it disappears
// and appears again when uncovered), over full screen leaves it showing beneath.
enum class ModalPresentationStyle { fullScreen, overFullScreen };

enum class AppearanceState { disappeared, appearing, appeared, disappearing };

struct TabBarItem {
    std::string title;
    std::shared_ptr<Image> image;
};

// The class name without namespaces or templates' noise, as the display prints it.
std::string typeDisplayName(const std::type_info& type);

// A screen. Owned by shared_ptr; the presented controller is owned by its presenter, the
// presenter is referred to weakly.
//
// Life cycle:
// - The view loads on first use of view() (or loadViewIfNeeded, or presentation): loadView
//   takes the view its scene built (Storyboard) or makes a plain one the size of the screen;
//   then viewDidLoad, once.
// - viewWillAppear runs when the controller starts to show (first presentation, its tab
//   selected again, a full-screen controller above it dismissed); viewDidAppear follows on
//   the main queue after the layout pass (viewWillLayoutSubviews / viewDidLayoutSubviews).
//   Disappearing likewise.
// - present always succeeds: the controller goes on top of everything presented in the
//   window (also when called on a covered controller). dismiss removes the controller and
//   everything presented above it; called on the window's root it removes everything above.
class ViewController : public std::enable_shared_from_this<ViewController> {
  public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The controller's class name ("SplashViewController"), for the display.
    virtual std::string className() const;

    // View.
    std::shared_ptr<View> view();
    std::shared_ptr<View> viewIfLoaded() const { return viewLoaded_ ? view_ : nullptr; }
    bool isViewLoaded() const { return viewLoaded_; }
    void loadViewIfNeeded();
    // Replaces the view (for loadView overrides and code-built screens).
    void setView(std::shared_ptr<View> view);

    // Overridable steps of the life cycle; the defaults do nothing (loadView: see above).
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    AppearanceState appearanceState() const { return appearance_; }
    // Appearing or appeared.
    bool isShowing() const {
        return appearance_ == AppearanceState::appearing ||
               appearance_ == AppearanceState::appeared;
    }

    // Modal presentation.
    void present(std::shared_ptr<ViewController> controller, bool animated,
                 std::function<void()> completion = {});
    void dismiss(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentingViewController() const;
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }

    // Containment (the tab bar's children).
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
        return children_;
    }
    void addChildViewController(std::shared_ptr<ViewController> child);
    void removeFromParentViewController();
    std::shared_ptr<TabBarController> tabBarController() const;

    // The window the controller's view (or, for a container's child, its parent's) is in.
    std::shared_ptr<Window> window() const;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const TabBarItem& tabBarItem() const { return tabBarItem_; }
    void setTabBarItem(TabBarItem item) { tabBarItem_ = std::move(item); }

    // Where the controller came from (empty for controllers made in code).
    const std::string& storyboardName() const { return storyboardName_; }
    const std::string& storyboardIdentifier() const { return storyboardIdentifier_; }

    // This controller as another of its bases or as its own class (a data source, a delegate):
    //   tableView->setDataSource(sharedAs<TableViewDataSource>());
    template <class T>
    std::shared_ptr<T> sharedAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

  protected:
    // Containers: the children shown along with this controller (the selected tab).
    virtual std::vector<std::shared_ptr<ViewController>> visibleChildViewControllers() const {
        return {};
    }
    // Puts a child's view, about to be shown, into this controller's view.
    virtual void placeChildView(ViewController& child) {}

  private:
    friend class Storyboard;
    friend class Window;
    friend class TabBarController;
    friend class View;

    void setSceneView(std::shared_ptr<View> view) { sceneView_ = std::move(view); }
    void setStoryboardInfo(std::string name, std::string identifier) {
        storyboardName_ = std::move(name);
        storyboardIdentifier_ = std::move(identifier);
    }
    void setAppearance(AppearanceState state) { appearance_ = state; }

    std::shared_ptr<View> view_;
    std::shared_ptr<View> sceneView_;
    bool viewLoaded_ = false;
    bool loading_ = false;
    AppearanceState appearance_ = AppearanceState::disappeared;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::fullScreen;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::weak_ptr<Window> window_;  // set while the controller is in a window's presentation stack
    std::string title_;
    TabBarItem tabBarItem_;
    std::string storyboardName_;
    std::string storyboardIdentifier_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace platform
