#include "tests/support/TestEnvironment.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "tests/support/ServiceDouble.h"

extern char** environ;

namespace support {

namespace {

struct DataDir {
    std::filesystem::path path;
    DataDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "member-app-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        removeAfterThisProcess(path);
        setenv("MEMBER_APP_DATA_DIR", path.c_str(), 1);
    }
    ~DataDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

// A shell waits for the end of a pipe whose writing end only this process holds (closed in its
// children as they execute another program), then removes the folder. It runs in a session of
// its own, out of the reach of a terminal's Ctrl-C, and writes nowhere.
void removeAfterThisProcess(const std::filesystem::path& folder) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string shell = "/bin/sh", option = "-c", script = "read -r _; rm -rf -- \"$1\"",
                name = "remove-after", path = folder.string();
    char* argv[] = {shell.data(), option.data(), script.data(), name.data(), path.data(), nullptr};
    pid_t remover = -1;
    ::posix_spawn(&remover, argv[0], &actions, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);  // the writing end stays open as long as this process runs
}

const std::filesystem::path& testDataDir() {
    static DataDir dir;
    return dir.path;
}

std::filesystem::path makeTempDir(const std::string& prefix) {
    static std::atomic<int> counter{0};
    auto dir = testDataDir() / (prefix + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path sourceDir() {
    if (const char* s = std::getenv("MEMBER_APP_TEST_SOURCE")) return s;
    return std::filesystem::current_path();
}

bool loadDemoScenario(ServiceDouble& service) {
    std::ifstream scenario(sourceDir() / "demo" / "scenario.json");
    if (!scenario) return false;
    service.loadScenario(nlohmann::json::parse(scenario));
    return true;
}

}  // namespace support
