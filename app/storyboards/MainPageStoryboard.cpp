/*
 * Registers the main page scenes and supplies the helpers that turn a screen into a tab. A tab
 * function instantiates a registered scene and passes it through asTab, and the mainTabBar builder
 * collects five such tabs. The scenes behind the tabs must therefore be registered before that
 * builder runs.
 */
#include <memory>

#include "app/screen/TemplateScreens.h"
#include "app/shell/MainTabBarController.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

std::shared_ptr<platform::ViewController> templateTab(const std::string& title) {
    // The leading :: picks the app's global ViewController, since platform has a class of the same
    // name.
    return asTab(Storyboard::instantiate<::ViewController>("MainPageStoryboard", "viewController"),
                 title);
}

std::shared_ptr<platform::ViewController> asTab(std::shared_ptr<platform::ViewController> screen,
                                                const std::string& title) {
    screen->setTitle(title);
    // The title doubles as the image name, so changing a tab's text also changes which icon is
    // looked up.
    screen->setTabBarItem({title, Image::named(title)});
    return screen;
}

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
            c->setViewControllers({homeTab(), profitsTab(), profileTab(), shopTab(), supportTab()});
            // The builder supplies only child controllers and returns no root view of its own.
            return nullptr;
        });
}
