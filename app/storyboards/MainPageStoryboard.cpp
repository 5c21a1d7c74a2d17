#include <memory>

#include "app/shell/MainTabBarController.h"
#include "app/shell/TemplateScreens.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// A tab whose screen is not built yet holds the plain template screen.
std::shared_ptr<platform::ViewController> templateTab(const std::string& title) {
    auto tab = Storyboard::instantiate<::ViewController>("MainPageStoryboard", "viewController");
    tab->setTitle(title);
    tab->setTabBarItem({title, Image::named(title)});
    return tab;
}

}  // namespace

void registerMainPageStoryboard() {
    Storyboard::registerScene<::ViewController>(
        "MainPageStoryboard", "viewController", [](const std::shared_ptr<::ViewController>& c) {
            auto root = scene::root();
            auto button = scene::button(*root, "click1", {112, 300, 150, 44}, "Show message");
            button->addTarget(c, "click1", &::ViewController::click1, ControlEvent::touchUpInside);
            return root;
        });
    Storyboard::registerScene<ViewController2>(
        "MainPageStoryboard", "viewController2",
        [](const std::shared_ptr<ViewController2>&) { return scene::root(); });

    Storyboard::registerScene<MainTabBarController>(
        "MainPageStoryboard", "mainTabBar", [](const std::shared_ptr<MainTabBarController>& c) {
            c->setViewControllers({templateTab("Home"), templateTab("Profits"),
                                   templateTab("Profile"), templateTab("Shop"),
                                   templateTab("Support")});
            return nullptr;
        });
}
