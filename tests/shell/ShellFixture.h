#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/ScreenDriver.h"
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
