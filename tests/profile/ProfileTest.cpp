/*
 * Prepares the world each profile case starts in and drives the profile screen for it. Set-up
 * writes the signed-in member to the stored settings and scripts the profile reply before any
 * screen exists, so the screen opened later finds both. The open functions then create the driver,
 * which the two accessors read, so a case opens a screen before it asks for the controller or a
 * page.
 */
#include "ProfileTest.h"

#include <chrono>
#include <utility>

#include "app/shell/StoredSettings.h"
#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"

using support::Reply;
using support::service;

namespace profiletest {

json binaryMember() {
    // The ids and titles carry the prefix, so a list bound to the wrong plan shows:
    // options("left") gives left1 "left 100" and left2 "left 250".
    auto options = [](const std::string& prefix) {
        return json::array({{{"id", prefix + "1"}, {"title", prefix + " 100"}, {"cost", 100}},
                            {{"id", prefix + "2"}, {"title", prefix + " 250"}, {"cost", 250}}});
    };
    auto users = [](const std::string& name) {
        return json::array({{{"id", "u-" + name}, {"name", name}}});
    };
    // Scalars are strings, flags and amounts included; only the costs inside the option lists are
    // numbers. The flags differ between hands: left may upgrade but not set, right may set but not
    // upgrade, so a mix-up of the two shows.
    return {{"phone", "+10000001"},
            {"mail", "ann@example.com"},
            {"wallet_erc20", "0xERC"},
            {"wallet_trc20", "TTRC"},
            {"introducer_name", "Bob"},
            {"introducer_id", "900"},
            {"plan", "2"},
            {"cost", "100"},
            {"binary_plan", "Gold"},
            {"left_plan", "0"},
            {"right_plan", "Silver"},
            {"allow_upgrade_normal", "0"},
            {"allow_set_binary", "0"},
            {"allow_upgrade_binary", "1"},
            {"allow_set_left", "0"},
            {"allow_set_right", "1"},
            {"allow_upgrade_left", "1"},
            {"allow_upgrade_right", "0"},
            {"normal_plan_spin", options("normal")},
            {"binary_plan_spin", options("binary")},
            {"left_plan_spin", options("left")},
            {"right_plan_spin", options("right")},
            {"binary_user_list", users("Cid")},
            {"left_user_list", users("Dee")},
            {"right_user_list", users("Eve")},
            {"update_history_table", json::array({{{"date", "20200314153045"},
                                                   {"reason", "upgrade"},
                                                   {"amount", "100"},
                                                   {"detail", "first"}},
                                                  {{"date", "20210101000000"},
                                                   {"reason", "left hand"},
                                                   {"amount", "250"},
                                                   {"detail", "second"}},
                                                  {{"date", "20221231235959"},
                                                   {"reason", "right hand"},
                                                   {"amount", "500"},
                                                   {"detail", "third"}}})}};
}

// onEditPage("editSaveApp") gives "collectionView/1/editSaveApp": the edit page is item 1, the
// same item page(1) returns.
std::string onEditPage(const std::string& identifier) {
    return "collectionView/1/" + identifier;
}

void ProfileTest::SetUp() {
    ServiceTest::SetUp();
    registerStoryboards();
    platform::Application::shared().reset();
    clock = std::make_shared<platform::ManualClock>();
    // The main loop and the fixture share this one clock, so a case moves the loop's time through
    // `clock`.
    platform::MainLoop::shared().setClock(clock);
    StoredSettings::write("tok", StoredSettings::token);
    StoredSettings::write("1001", StoredSettings::userId);
    StoredSettings::write("Ann", StoredSettings::userName);
    service().on("profile", support::accepted(binaryMember()));
}

void ProfileTest::TearDown() {
    // The driver goes first, while the application and the service are still up; as a member it
    // would otherwise outlive this whole function.
    driver.reset();
    platform::Application::shared().reset();
    ServiceTest::TearDown();
}

support::ScreenDriver& ProfileTest::openProfile() {
    // A second call replaces the driver, and with it the screen that the accessors see.
    driver.emplace(support::ScreenDriver::show(
        platform::Storyboard::instantiate("MainPageStoryboard", "mainProfile")));
    driver->settle();
    return *driver;
}

support::ScreenDriver& ProfileTest::openEditPage() {
    openProfile().tap("btnEditText").settle();
    return *driver;
}

std::shared_ptr<MainProfileViewController> ProfileTest::profileScreen() const {
    return driver->topController<MainProfileViewController>();
}

// Null when the item has no cell or one of another class; the top controller itself must be the
// profile screen, as its result is used unchecked.
std::shared_ptr<ProfileCollectionViewCell> ProfileTest::page(int item) const {
    return std::dynamic_pointer_cast<ProfileCollectionViewCell>(
        profileScreen()->collectionView->cellForItemAt(platform::IndexPath(item, 0)));
}

}  // namespace profiletest
