// member-app ends when told to, whatever is still being read: pictures that trickle in a byte
// at a time hold the program for none of their length.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/foundation/UserDefaults.h"
#include "tests/support/PipedProgram.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

// Sanitizer builds start slowly, and before each command the program waits a few seconds for
// what is still in flight: every wait is generous, and each one still has an end.
constexpr auto kPatience = 90s;

TEST(QuitTest, QuitEndsTheProgramWhilePicturesAreStillBeingRead) {
    support::ServiceDouble service;
    ASSERT_TRUE(support::loadDemoScenario(service))
        << "no demo/scenario.json below " << support::sourceDir();
    // Three of the shop list's pictures and two of the item's, trickling: more than the threads of
    // the global queue. A byte every 30 seconds: half an hour each, never idle for a minute.
    const auto trickle = support::Reply::raw(std::string(64, 'p')).inPieces(1, 30s);
    const std::vector<std::string> pictures = {"app1", "app2", "app3", "shot1", "shot2"};
    for (const auto& id : pictures) service.onFile("/assets/files/" + id + ".png", trickle);

    // Signed in: the start goes straight to the tab bar.
    const auto data = support::makeTempDir("quit");
    platform::UserDefaults settings(data / "settings.json");
    settings.setString("15", "USER_ID");
    settings.setString("0", "LOGIN_TYPE");
    ASSERT_TRUE(settings.flush());

    support::PipedProgram app(MEMBER_APP_PROGRAM,
                              {"MEMBER_APP_BASE_URL=" + service.baseUrl(),
                               "MEMBER_APP_DATA_DIR=" + data.string(), "MEMBER_APP_CA_FILE"});
    ASSERT_TRUE(app.started());
    app.write("tab 3\ntap tableView/1/btnClick\n");
    // The item's pictures are asked for while the list's still trickle in.
    ASSERT_TRUE(service.waitForPath("/assets/files/app3.png", 1, kPatience)) << app.output();
    ASSERT_TRUE(service.waitForPath("/assets/files/shot2.png", 1, kPatience))
        << "a picture waited for slow ones\n"
        << app.output();
    ASSERT_TRUE(app.readUntil(
        [](const std::string& output) {
            return output.find("screen DetailShopViewController") != std::string::npos;
        },
        kPatience))
        << app.output();

    app.write("quit\n");
    EXPECT_EQ(app.waitForExit(kPatience), 0) << "the program did not end\n" << app.output();
}

}  // namespace
