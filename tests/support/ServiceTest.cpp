#include "tests/support/ServiceTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/shell/SaveData.h"
#include "app/shell/Session.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestEnvironment.h"

namespace support {

namespace {

std::unique_ptr<ServiceDouble>& holder() {
    static std::unique_ptr<ServiceDouble> double_;
    return double_;
}

int& servicePort() {
    static int port = 0;
    return port;
}

}  // namespace

ServiceDouble& service() {
    auto& d = holder();
    if (!d) {
        testDataDir();  // MEMBER_APP_DATA_DIR first
        d = std::make_unique<ServiceDouble>(servicePort());
        d->onArrival([] { platform::MainLoop::shared().wake(); });
        servicePort() = d->port();
        setenv("MEMBER_APP_BASE_URL", d->baseUrl().c_str(), 1);
    }
    return *d;
}

namespace {

// The application reads its base address once and keeps it. Starting the double before the
// first case makes that address point at it, whichever case happens to read it first (helper
// cases read it without asking for the double).
class ServiceBeforeTheFirstCase : public ::testing::Environment {
  public:
    void SetUp() override { service(); }
};

[[maybe_unused]] const auto* const kServiceEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServiceBeforeTheFirstCase);

}  // namespace

void stopService() {
    service();
    holder().reset();
}

void restartService() {
    service();
}

void ServiceTest::SetUp() {
    auto& loop = platform::MainLoop::shared();
    loop.reset();
    loop.adoptCurrentThread();
    service().reset();
    platform::UserDefaults::standard().clearAll();
    SaveData::resetForTesting();
    Session::shared().resetForTesting();
}

void ServiceTest::TearDown() {
    // Let replies still in flight land before the next case resets everything.
    platform::MainLoop::shared().runUntilQuiescent(kGuardLimit);
    platform::MainLoop::shared().reset();
}

bool ServiceTest::runUntil(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit) {
    return platform::MainLoop::shared().runUntil(condition, limit);
}

void ServiceTest::settle() {
    EXPECT_TRUE(platform::MainLoop::shared().runUntilQuiescent(kGuardLimit))
        << "requests still in flight";
}

}  // namespace support
