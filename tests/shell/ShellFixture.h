#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/shell/StoredSettings.h"
#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/ScreenDriver.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceTest.h"

// A reply the service refuses with, as its status fields carry it.
inline nlohmann::json refused(const std::string& code, const std::string& message = "Refused") {
    return {{"ok", "false"}, {"result", {message, code}}};
}

// Screens of the shell on a manual clock, against the double.
class ShellTest : public support::ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        registerStoryboards();
        platform::Application::shared().reset();
        clock = std::make_shared<platform::ManualClock>();
        platform::MainLoop::shared().setClock(clock);
    }

    void TearDown() override {
        driver.reset();
        platform::Application::shared().reset();
        ServiceTest::TearDown();
    }

    template <class T>
    support::ScreenDriver& show(const std::string& storyboard, const std::string& identifier) {
        driver.emplace(support::ScreenDriver::show(
            platform::Storyboard::instantiate<T>(storyboard, identifier)));
        return *driver;
    }

    std::shared_ptr<platform::ManualClock> clock;
    std::optional<support::ScreenDriver> driver;
};

// The signed-in member's screens, against the double (the main page's dashboard answered).
class SignedInTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        StoredSettings::write("42", StoredSettings::userId);
        StoredSettings::write("tok", StoredSettings::token);
        support::service().on("dashboard", support::accepted({{"type", "2"}}));
    }

    // A tab of the main tab bar (tab >= 0, its first tab settled before), or the screen of
    // its own from the storyboard; the screen's own requests may still be out.
    support::ScreenDriver& showScreen(int tab, const std::string& storyboard,
                                      const std::string& identifier) {
        if (tab < 0) {
            driver.emplace(support::ScreenDriver::show(
                platform::Storyboard::instantiate(storyboard, identifier)));
            return *driver;
        }
        driver.emplace(support::ScreenDriver::show(
            platform::Storyboard::instantiate("MainPageStoryboard", "mainTabBar")));
        return driver->settle().tab(tab);
    }
};
