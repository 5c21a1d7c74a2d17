#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// String settings by key, kept in one JSON object file in the data folder. Every write
// replaces the file atomically (temporary file, fsync, rename) with mode 0600, unless the
// file still holds the values as the store last wrote them. Safe from any thread: reads
// never wait for a write's disk work.
//
// A file that was read and is not a JSON object (or is larger than maxFileBytes) is kept
// aside as "<file>.damaged-<unix time>" and the store starts empty. Members that are not
// strings read as "" and are written back unchanged. A file that cannot be read is left
// alone and never replaced: the store starts empty and keeps what is set for this run only.
// Both that and a folder that cannot be written are said once on standard error.
class UserDefaults {
  public:
    static constexpr std::size_t maxFileBytes = 1024 * 1024;
    // The most one setting may take in the file (its key and value as JSON text): a dozen
    // settings at their largest still fit in one file.
    static constexpr std::size_t maxValueBytes = 64 * 1024;

    explicit UserDefaults(std::filesystem::path file);

    // The program's store: settings.json in MEMBER_APP_DATA_DIR, or in
    // $XDG_DATA_HOME/member-app (~/.local/share/member-app when unset).
    static UserDefaults& standard();
    static std::filesystem::path defaultDirectory();

    // A key never written reads as "".
    std::string stringForKey(const std::string& key) const;
    // Every write is seen by the next read. Returns false when the value was not kept on
    // disk as given: a setting over maxValueBytes, or one that would make the file grow past
    // maxFileBytes, is refused whole (the earlier value stays, in memory and on disk, and
    // later writes go on as before); a file that cannot be written (or read) leaves the new
    // value in memory for this run only; bytes that are not UTF-8 are kept in memory as
    // given but written to the file with each bad sequence replaced by U+FFFD.
    bool setString(const std::string& value, const std::string& key);

    // Called after every write, on the writing thread (tests watch the order of writes).
    using WriteObserver = std::function<void(const std::string& key, const std::string& value)>;
    void observeWrites(WriteObserver observer);

    // Reads the file again (another process may have written it).
    void reload();
    // Empties the store and its file (tests only).
    void clearAll();

    const std::filesystem::path& file() const { return file_; }

  private:
    struct Loaded;
    Loaded readFile();
    void adopt(Loaded loaded);
    bool writeFile(const std::string& text);
    bool fileHolds(const std::string& text) const;
    void sayOnce(bool& said, const std::string& message);

    std::filesystem::path file_;
    // Held across a whole write or reload, so the file always ends with the latest values.
    std::mutex fileMutex_;
    // Guards values_ only; held briefly.
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
    // Members that are not strings, as JSON text, written back as they came.
    std::map<std::string, std::string> others_;
    bool unreadable_ = false;  // the file exists and could not be read: it is never replaced
    WriteObserver observer_;   // guarded by mutex_
    // Guarded by fileMutex_.
    bool saidUnreadable_ = false;
    bool saidUnsaved_ = false;
    // What this store last wrote to the file and synced. Guarded by fileMutex_.
    std::optional<std::string> lastWritten_;
};

}  // namespace platform
