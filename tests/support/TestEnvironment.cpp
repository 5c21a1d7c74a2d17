#include "tests/support/TestEnvironment.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "tests/support/ServiceDouble.h"

namespace support {

namespace {

struct DataDir {
    std::filesystem::path path;
    DataDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "member-app-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        setenv("MEMBER_APP_DATA_DIR", path.c_str(), 1);
    }
    ~DataDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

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
