#pragma once

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace support {

// A slow disk for member-app under test: the held-disk library, preloaded, holds every sync of
// a settings write while the disk is held (with `containing`, only of a write whose file holds
// that text), and fails every sync of a folder when asked to. Built beside the test binaries
// that use it (HELD_DISK_LIBRARY).
class HeldDisk {
  public:
    explicit HeldDisk(std::string containing = {})
        : hold_(makeTempDir("held-disk") / "hold"), containing_(std::move(containing)) {}
    ~HeldDisk() { release(); }
    HeldDisk(const HeldDisk&) = delete;
    HeldDisk& operator=(const HeldDisk&) = delete;

    // What the program's environment takes for its writes to be held.
    std::vector<std::string> environment() const {
        std::vector<std::string> changes = {std::string("LD_PRELOAD=") + HELD_DISK_LIBRARY,
                                            "HELD_FSYNC_WHILE=" + hold_.string()};
        if (!containing_.empty()) changes.push_back("HELD_FSYNC_CONTAINING=" + containing_);
        if (folderSyncError_)
            changes.push_back("HELD_FOLDER_FSYNC_FAILS=" + std::to_string(folderSyncError_));
        return changes;
    }
    // From the program's start on, the sync of a folder fails with `error` (taken at the
    // start).
    void failFolderSyncs(int error = EIO) { folderSyncError_ = error; }
    void hold() { std::ofstream(hold_) << "held"; }
    void release() {
        std::error_code ignored;
        std::filesystem::remove(hold_, ignored);
    }

  private:
    std::filesystem::path hold_;
    std::string containing_;
    int folderSyncError_ = 0;
};

}  // namespace support
