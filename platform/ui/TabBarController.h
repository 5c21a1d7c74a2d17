#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

class TabBarController;

class TabBarControllerDelegate {
  public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelect(TabBarController&, ViewController&) { return true; }
    virtual void didSelect(TabBarController&, ViewController&) {}
};

// Tabs of child controllers (given by its scene). A child's view loads when its tab is first
// shown. Selecting another tab makes the old one disappear and the new one appear (with
// viewWillAppear/viewDidAppear every time it is selected again); selecting the tab already
// shown changes nothing.
class TabBarController : public ViewController {
  public:
    static constexpr double tabBarHeight = 49;

    TabBarController();

    std::vector<std::shared_ptr<ViewController>> viewControllers() const {
        return childViewControllers();
    }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);

    int selectedIndex() const { return selectedIndex_; }
    // In code: switches tabs (appearance events run), the delegate hears nothing.
    void setSelectedIndex(int index);
    std::shared_ptr<ViewController> selectedViewController() const;

    std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TabBarControllerDelegate>& delegate) {
        delegate_ = delegate;
    }

    // The member taps a tab: asks the delegate, selects, tells the delegate. False when the
    // index is out of range or the delegate refuses.
    bool userSelectTab(int index);

    void loadView() override;

  protected:
    std::vector<std::shared_ptr<ViewController>> visibleChildViewControllers() const override;
    void placeChildView(ViewController& child) override;

  private:
    int selectedIndex_ = 0;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace platform
