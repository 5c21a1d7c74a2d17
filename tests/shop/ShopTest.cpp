/*
 * Builds the replies that shop and ticket tests feed to the service double, and prepares the state
 * they share. SetUp resets the application, stores a member and a token, and gives each request
 * type it lists a default reply, which a test can replace before it opens a screen. open() then
 * shows the screen, settles it and returns the driver, which the fixture keeps until TearDown.
 */
#include "ShopTest.h"

#include <cstdlib>
#include <filesystem>

#include "app/shell/StoredSettings.h"
#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Storyboard.h"

using support::Reply;
using support::service;

namespace shoptest {

json shopRow(const std::string& id, const std::string& title, double cost,
             const std::string& added) {
    return {{"id", id},       {"title", title},     {"size", "2 MB"},  {"cost", cost},
            {"added", added}, {"img_id", "p" + id}, {"img_ext", "png"}};
}

// Numbers run on from first, so shopRows(11, 10) gives "App 11" to "App 20". Starting from
// json::array() keeps a count of 0 an empty array and not null.
json shopRows(int first, int count) {
    json rows = json::array();
    for (int i = first; i < first + count; ++i)
        rows.push_back(shopRow(std::to_string(i), "App " + std::to_string(i), 10));
    return rows;
}

Reply shopPage(const json& rows, int pageCount, double maximum, double downloaded) {
    // result_count is taken from the rows, so a test that needs the two to disagree must build its
    // reply by hand.
    return accepted({{"maximum", maximum},
                     {"downloaded", downloaded},
                     {"page_count", pageCount},
                     {"result_count", rows.size()},
                     {"result_table", rows}});
}

json message(const std::string& date, const std::string& name, const std::string& text,
             const std::string& attachId, const std::string& seen) {
    return {{"date", date},
            {"name", name},
            {"text", text},
            {"seen", seen},
            {"attach_img_id", attachId},
            {"attach_img_ext", attachId.empty() ? "" : "png"},
            {"header_img_id", "h1"},
            {"header_img_ext", "png"}};
}

json messages(int first, int count) {
    json rows = json::array();
    for (int i = first; i < first + count; ++i)
        rows.push_back(message("20240102030405", "Support", "Message " + std::to_string(i)));
    return rows;
}

Reply ticketPage(const json& rows, int pageCount) {
    return accepted(
        {{"page_count", pageCount}, {"result_count", rows.size()}, {"result_table", rows}});
}

std::filesystem::path fixtureFolder() {
    const char* source = std::getenv("MEMBER_APP_TEST_SOURCE");
    // Without the environment variable the path is relative, so the tests then have to run from
    // the source root.
    return std::filesystem::path(source ? source : ".") / "tests" / "shop" / "files";
}

std::string fixtureFile(const std::string& name) {
    return (fixtureFolder() / "assets" / "files" / name).string();
}

void ShopTest::SetUp() {
    ServiceTest::SetUp();
    clock = std::make_shared<platform::ManualClock>();
    platform::MainLoop::shared().setClock(clock);
    platform::Application::shared().reset();
    platform::ImagePicker::resetSourceAvailability();
    registerStoryboards();
    StoredSettings::write(kMember, StoredSettings::userId);
    StoredSettings::write(kToken, StoredSettings::token);
    service().on("store_list", shopPage(shopRows(1, 3), 1));
    service().on("store_item", accepted({{"title", "App"}, {"added", "0"}}));
    service().on("ticket", ticketPage(messages(1, 2), 1));
    service().on("login", accepted({{"token", "fresh"}}));
    service().on("panel_status", accepted());
}

void ShopTest::TearDown() {
    // The driver goes first, so the screen it shows is let go before the application is reset and
    // the base fixture is torn down.
    driver.reset();
    platform::Application::shared().reset();
    ServiceTest::TearDown();
}

support::ScreenDriver& ShopTest::open(const std::string& identifier) {
    driver.emplace(support::ScreenDriver::show(
        platform::Storyboard::instantiate("MainPageStoryboard", identifier)));
    driver->settle();
    // The reference points into the driver member and is good only until the next open(), emplace
    // or reset.
    return *driver;
}

}  // namespace shoptest
