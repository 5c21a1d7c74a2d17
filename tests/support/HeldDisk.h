#pragma once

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
        if (folderSyncFails_) changes.push_back("HELD_FOLDER_FSYNC_FAILS=1");
        return changes;
    }
    // From the program's start on, the sync of a folder fails with EIO (taken at the start).
    void failFolderSyncs() { folderSyncFails_ = true; }
    void hold() { std::ofstream(hold_) << "held"; }
    void release() {
        std::error_code ignored;
        std::filesystem::remove(hold_, ignored);
    }

  private:
    std::filesystem::path hold_;
    std::string containing_;
    bool folderSyncFails_ = false;
};

}  // namespace support
