#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace platform {

// String settings by key, kept in one JSON file in the data folder. Every write replaces the
// file atomically (temporary file, fsync, rename) with mode 0600. Safe from any thread.
class UserDefaults {
public:
    explicit UserDefaults(std::filesystem::path file);

    // The program's store: settings.json in MEMBER_APP_DATA_DIR, or in
    // $XDG_DATA_HOME/member-app (~/.local/share/member-app when unset).
    static UserDefaults& standard();
    static std::filesystem::path defaultDirectory();

    // A key never written reads as "".
    std::string stringForKey(const std::string& key) const;
    void setString(const std::string& value, const std::string& key);

    // Reads the file again (another process may have written it).
    void reload();
    // Empties the store and its file (tests only).
    void clearAll();

    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    void persist();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

}  // namespace platform
