// member-app itself through nginx over HTTPS: a member who comes back to a tab after nginx has
// closed the app's idle connections gets the tab's data, each request sent once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/foundation/UserDefaults.h"
#include "tests/support/NginxProxy.h"
#include "tests/support/PipedProgram.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

// Sanitizer builds start slowly, and before each command the program waits a few seconds for
// what is still in flight: every wait is generous, and each one still has an end.
constexpr auto kProgramPatience = 90s;

// What the program printed after `from`.
std::string since(const support::PipedProgram& app, std::size_t from) {
    return app.output().substr(std::min(from, app.output().size()));
}

#ifdef MEMBER_APP_PROGRAM
TEST(ProgramKeepAliveTest, ATabOpenedAfterTheServiceClosedTheConnectionsLoadsOnce) {
    support::ServiceDouble service;
    ASSERT_TRUE(support::loadDemoScenario(service))
        << "no demo/scenario.json below " << support::sourceDir();
    const auto folder = support::makeTempDir("program-keepalive");
    const auto certificate = support::TestCertificate::make(folder / "certificate");
    support::NginxOptions options;
    options.upstreamPort = service.port();
    options.certificate = certificate;
    support::NginxProxy proxy(options);

    // Signed in: the start goes straight to the tab bar.
    platform::UserDefaults settings(folder / "data" / "settings.json");
    settings.setString("15", "USER_ID");
    settings.setString("0", "LOGIN_TYPE");
    ASSERT_TRUE(settings.flush());
    support::PipedProgram app(MEMBER_APP_PROGRAM,
                              {"MEMBER_APP_BASE_URL=" + proxy.baseUrl(),
                               "MEMBER_APP_CA_FILE=" + certificate.certFile.string(),
                               "MEMBER_APP_DATA_DIR=" + (folder / "data").string()});
    ASSERT_TRUE(app.started());
    // A command naming no view is answered with an error once the program is quiescent: the
    // replies of the command before it have been handled by then.
    const auto settled = [&](std::size_t from) {
        return app.readUntil(
            [&](const std::string&) {
                return since(app, from).find("error: ") != std::string::npos;
            },
            kProgramPatience);
    };
    app.write("tap no-such-view\n");
    ASSERT_TRUE(settled(0)) << app.output();
    ASSERT_NE(app.output().find("tab 0 MainPageViewController"), std::string::npos) << app.output();
    const auto dashboardsAtStart = service.count("dashboard");
    ASSERT_GT(dashboardsAtStart, 0u);

    app.write("tab 3\ntap no-such-view\n");
    ASSERT_TRUE(settled(app.output().size())) << app.output();
    ASSERT_TRUE(proxy.waitForIdleCloses());

    const auto from = app.output().size();
    const auto before = service.count("dashboard");
    app.write("tab 0\ntap no-such-view\n");
    ASSERT_TRUE(settled(from)) << app.output();
    const std::string after = since(app, from);
    EXPECT_NE(after.find("tab 0 MainPageViewController"), std::string::npos) << after;
    EXPECT_EQ(after.find("Can't connect to server!"), std::string::npos) << after;
    EXPECT_EQ(after.find("Please exit Application!"), std::string::npos) << after;
    // The main page, appearing again, asks for its dashboard once.
    EXPECT_EQ(service.count("dashboard") - before, 1u);

    app.write("quit\n");
    EXPECT_EQ(app.waitForExit(kProgramPatience), 0) << app.output();
}
#endif

}  // namespace
