/*
 * Prepares the account cases: the main loop gets a manual clock, the storyboards are registered
 * and a default cost reply is scripted, all before open builds a scene's screen, shows it and
 * settles it.
 */
#include "AccountTest.h"

#include <utility>

#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Storyboard.h"

using support::Reply;
using support::service;

namespace accounttest {

json standardCostRows() {
    return json::array({{{"id", "c1"}, {"title", "100 USDT"}, {"cost", "100"}},
                        {{"id", "c2"}, {"title", "200 USDT"}, {"cost", "200"}},
                        {{"id", "c3"}, {"title", "500 USDT"}, {"cost", "500"}}});
}

void AccountTest::SetUp() {
    ServiceTest::SetUp();
    clock = std::make_shared<platform::ManualClock>();
    platform::MainLoop::shared().setClock(clock);
    registerStoryboards();
    // The count is written out, so a change to the number of rows in standardCostRows needs the
    // same change here.
    service().on("register_cost",
                 accepted({{"result_count", "3"}, {"result_table", standardCostRows()}}));
}

support::ScreenDriver AccountTest::open(const Scene& scene) {
    auto screen = support::ScreenDriver::show(
        platform::Storyboard::instantiate(scene.storyboard, scene.identifier));
    screen.settle();
    return screen;
}

}  // namespace accounttest
