// The test binary's own folder (testDataDir): made before the first case, and gone once the
// process that made it has ended, however it ended.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Made while the process has one thread: setting the environment (MEMBER_APP_DATA_DIR) later
// could race with a URL session's thread reading it.
class TestFolderFirst : public ::testing::Environment {
  public:
    void SetUp() override { support::testDataDir(); }
};

[[maybe_unused]] const auto* const kTestFolderFirst =
    ::testing::AddGlobalTestEnvironment(new TestFolderFirst);

// A death test's child ends at once, without its clean-up, as a crash or a kill ends a process:
// the folder it made goes all the same.
TEST(TestFolderDeathTest, GoesWhenItsProcessEndsWithoutItsCleanUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Named by this process; the child, started afresh, finds the name in its environment.
    const char* named = std::getenv("TEST_FOLDER_NOTE");
    const fs::path note = named ? fs::path(named) : support::makeTempDir("note") / "child";
    if (!named) ::setenv("TEST_FOLDER_NOTE", note.c_str(), 1);
    EXPECT_EXIT(
        {
            std::ofstream(note) << support::testDataDir().string();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("TEST_FOLDER_NOTE");
    std::string childFolder;
    std::getline(std::ifstream(note), childFolder);
    ASSERT_FALSE(childFolder.empty());
    ASSERT_NE(fs::path(childFolder), support::testDataDir());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fs::exists(childFolder) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(childFolder)) << childFolder;
}

}  // namespace
