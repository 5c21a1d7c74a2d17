#pragma once

#include <filesystem>
#include <string>

namespace support {

// A private folder for one test binary's stored settings and files, removed at exit.
// Created on first use; sets MEMBER_APP_DATA_DIR before anything reads it.
const std::filesystem::path& testDataDir();

// A fresh empty folder below testDataDir().
std::filesystem::path makeTempDir(const std::string& prefix);

// The source tree (for demo files and test data).
std::filesystem::path sourceDir();

}  // namespace support
