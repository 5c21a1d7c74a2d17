#include "HomeTest.h"

#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Storyboard.h"

namespace hometest {

void HomeTest::SetUp() {
    ServiceTest::SetUp();
    registerStoryboards();
    platform::Application::shared().reset();
    clock = std::make_shared<platform::ManualClock>();
    platform::MainLoop::shared().setClock(clock);
}

void HomeTest::TearDown() {
    driver.reset();
    platform::Application::shared().reset();
    ServiceTest::TearDown();
}

support::ScreenDriver& HomeTest::showTabs() {
    driver.emplace(support::ScreenDriver::show(
        platform::Storyboard::instantiate("MainPageStoryboard", "mainTabBar")));
    driver->settle();
    return *driver;
}

namespace {
std::string shownText(support::ScreenDriver& screen, const std::string& identifier) {
    return screen.isShowing(identifier) ? screen.text(identifier) : std::string();
}
}  // namespace

std::string HomeTest::popupHeading() {
    return shownText(*driver, "titleLabel");
}

Pairs HomeTest::popupPairs() {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        pairs.emplace_back(shownText(*driver, "title" + n), shownText(*driver, "detail" + n));
    }
    return pairs;
}

std::string HomeTest::cardMark(const std::string& button) {
    auto image = driver->find<platform::Button>(button)->imageView()->image();
    return image ? image->name() : "";
}

}  // namespace hometest
