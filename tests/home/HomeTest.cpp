/*
 * Puts each home test between two resets of the application, with storyboards registered and a
 * fresh manual clock on the main loop, inside ServiceTest's own set-up and tear-down.
 */
#include "HomeTest.h"

#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Application.h"

namespace hometest {

void HomeTest::SetUp() {
    ServiceTest::SetUp();
    registerStoryboards();
    platform::Application::shared().reset();
    clock = std::make_shared<platform::ManualClock>();
    platform::MainLoop::shared().setClock(clock);
}

void HomeTest::TearDown() {
    platform::Application::shared().reset();
    ServiceTest::TearDown();
}

}  // namespace hometest
