#pragma once

#include <filesystem>
#include <string>

namespace support {

// A private folder for one test binary's stored settings and files, in $TMPDIR (default /tmp),
// removed at exit, and after an end without one too (removeAfterThisProcess). Created on first
// use; sets MEMBER_APP_DATA_DIR before anything reads it.
const std::filesystem::path& testDataDir();

// A fresh empty folder below testDataDir().
std::filesystem::path makeTempDir(const std::string& prefix);

// Removes `folder` once this process has ended, however it ends: a death test's child that
// ends at once, a sanitizer's report, a crash, a kill.
void removeAfterThisProcess(const std::filesystem::path& folder);

// The source tree (for demo files and test data).
std::filesystem::path sourceDir();

class ServiceDouble;
// Scripts the double with the demo's replies (demo/scenario.json); false when the file is
// missing below sourceDir().
bool loadDemoScenario(ServiceDouble& service);

}  // namespace support
