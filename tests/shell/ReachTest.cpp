// Every control of the shell's screens can be reached by a finger while the screen is idle:
// nothing in their scenes covers one by accident.

#include <functional>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "app/screen/TemplateScreens.h"
#include "app/shell/LoginPinViewController.h"
#include "app/shell/MainTabBarController.h"
#include "app/shell/PopupViewController.h"
#include "app/shell/SplashBtnViewController.h"
#include "app/shell/SplashFingerViewController.h"
#include "app/shell/SplashTimerViewController.h"

namespace {

// Declared ahead because the scene's callable takes the fixture while the fixture is parameterised
// by the scene; a reference needs no complete type.
class ReachTest;

// The callable hides the controller type, so scenes of different classes fit in one parameter
// list.
struct ShellScene {
    std::string name;
    std::function<support::ScreenDriver&(ReachTest&)> open;
};

// Opens shell scenes through the fixture's own `show`.
class ReachTest : public ShellTest, public ::testing::WithParamInterface<ShellScene> {
  public:
    // Public so that the lambdas built outside the class can call it; T cannot be deduced and is
    // named by the caller.
    template <class T>
    support::ScreenDriver& open(const std::string& storyboard, const std::string& identifier) {
        return show<T>(storyboard, identifier);
    }
};

template <class T>
ShellScene shellScene(std::string name, std::string storyboard, std::string identifier) {
    // Both strings are captured by copy since the lambda runs long after this function has
    // returned. The return type is spelled out because a deduced one would drop the reference.
    return {std::move(name), [storyboard, identifier](ReachTest& test) -> support::ScreenDriver& {
                return test.open<T>(storyboard, identifier);
            }};
}

// Comparing with an empty list, rather than checking a count, makes a failure print the controls
// that were not reachable, with the screen's dump beside them.
TEST_P(ReachTest, EveryControlCanBeReached) {
    auto& screen = GetParam().open(*this);
    screen.runUntilIdle();
    EXPECT_EQ(screen.untouchable(), std::vector<std::string>{}) << screen.dump();
}

// Scenes of one storyboard differ by identifier, as the three from "SplashStoryboard" do. The
// popup is opened on its own here, without a presenter filling SaveData first.
INSTANTIATE_TEST_SUITE_P(
    ShellScreens, ReachTest,
    ::testing::Values(
        shellScene<SplashBtnViewController>("SplashChoice", "SplashStoryboard", "splashBtn"),
        shellScene<SplashFingerViewController>("SplashFinger", "SplashStoryboard",
                                               "splashFingerViewController"),
        shellScene<SplashTimerViewController>("Countdown", "SplashStoryboard",
                                              "timerViewController"),
        shellScene<LoginPinViewController>("LoginPin", "LoginPinStoryBoard",
                                           "loginPinViewController"),
        shellScene<::ViewController>("TemplateTab", "MainPageStoryboard", "viewController"),
        shellScene<MainTabBarController>("TabBar", "MainPageStoryboard", "mainTabBar"),
        shellScene<PopupViewController>("Popup", "PopupStoryboard", "popup")),
    [](const ::testing::TestParamInfo<ShellScene>& test) { return test.param.name; });

}  // namespace
