#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dispatch/Queue.h"

namespace platform {

// String settings by key, kept in one JSON object file in the data folder. A write is kept in
// memory at once (the next read sees it) and the file follows on the store's own queue: writes
// made while the queue is busy are joined into one write of the file by their latest values,
// so the file never goes back to an older state. A write changes only the keys this store set
// since its last one, on the file as it is on disk then (read, change, replace, under a lock
// file "<file>.lock" beside the file written, where a link leads), so two copies on one file
// never undo each other's keys; a file that is missing or damaged then gets the store's whole
// state. Each replacement is atomic (temporary file, fsync, rename, folder fsync) with mode
// 0600, and skipped when the file holds the result already; a replacement counts as written
// only once the file and its folder are synced. A file that is a symbolic link of the user's
// own is read and replaced where the link leads (the link stays), when that is a regular file
// of the user's own. A temporary file that a killed process left behind is removed when a
// store opens the file and no other copy is writing it (only a regular file of the member's
// own: a FIFO, a link or another's file of that name is left alone). Safe from any thread;
// no write waits for the disk but saveStrings and flush.
//
// A file that was read and is not a JSON object (or is larger than maxFileBytes) is kept
// aside as "<file>.damaged-<unix time>", said on standard error, and the store starts empty
// (or, found as it writes, the store's own state takes its place). Members that are not
// strings read as "" and are written back unchanged. A file that cannot be read (any other
// link included) is left alone and never replaced: the store
// starts empty and keeps what is set for this run only. Both that and a folder that cannot be
// written are said once on standard error.
class UserDefaults {
  public:
    static constexpr std::size_t maxFileBytes = 1024 * 1024;
    // The most one setting may take in the file (its key and value as JSON text): a dozen
    // settings at their largest still fit in one file.
    static constexpr std::size_t maxValueBytes = 64 * 1024;

    explicit UserDefaults(std::filesystem::path file);
    // Waits for the writes still pending.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The program's store: settings.json in MEMBER_APP_DATA_DIR, or in
    // $XDG_DATA_HOME/member-app (~/.local/share/member-app when unset). It is never
    // destroyed; the end of the process waits for its pending writes.
    static UserDefaults& standard();
    static std::filesystem::path defaultDirectory();

    // A key never written reads as "".
    std::string stringForKey(const std::string& key) const;
    // Every write is seen by the next read. Returns false when the value is not kept on disk
    // as given: a setting over maxValueBytes, or one that would make the file grow past
    // maxFileBytes, is refused whole (the earlier value stays, in memory and on disk, and
    // later writes go on as before); while the file cannot be read, the new value is kept in
    // memory for this run only; since the store last failed to write the file (found on its
    // queue, after an earlier write returned), likewise, though each write tries the file
    // again; bytes that are not UTF-8 are kept in memory as given but written to the file
    // with each bad sequence replaced by U+FFFD.
    bool setString(const std::string& value, const std::string& key);
    // Values that belong together (a lock and its PIN): they reach the file as one state,
    // never one without another, and are kept or refused whole as setString says.
    // Observers see them in the order given.
    using Settings = std::vector<std::pair<std::string, std::string>>;  // key, value
    bool setStrings(const Settings& settings);
    // As setStrings, then waits until the file holds them: for a save the member is told
    // about. True only when they are on disk as given. When the file refuses them, they are
    // taken back whole: the keys hold again what they held before, in memory and for the file
    // (a later write brings them onto the disk neither as refused nor as this copy had them,
    // over what another copy saved meanwhile), unless a later write took them over.
    bool saveStrings(const Settings& settings);

    // Waits until the file holds every write made before the call. False when it could not
    // be written (or read): the values then last only for this run. On the main thread the
    // wait keeps the ending signals in view (MainLoop::waitUntil): once the program is ending
    // and the disk has kept it about a second, standard error says that the settings are
    // still being saved and that Ctrl-C again ends without them.
    bool flush();

    // Called after every write, on the writing thread (tests watch the order of writes).
    using WriteObserver = std::function<void(const std::string& key, const std::string& value)>;
    void observeWrites(WriteObserver observer);
    // Called on the store's queue after each replacement of the file, with the text written
    // (tests count and hold the disk work).
    using FileObserver = std::function<void(const std::string& text)>;
    void observeFileWrites(FileObserver observer);

    // Reads the file again (another process may have written it), after the pending writes.
    void reload();
    // Empties the store and its file, and waits for the file (tests only).
    void clearAll();

    const std::filesystem::path& file() const { return file_; }

  private:
    struct Loaded;
    Loaded readFile();
    void adopt(Loaded loaded);
    // What a key held before a save, in memory and for the file.
    struct Earlier {
        std::optional<std::string> value;
        std::optional<std::string> other;  // a member that is not a string, as JSON text
        std::optional<std::string> pending;
    };
    // Takes the values in memory and schedules the file; false when they are refused. What
    // the keys held before goes to `earlier` when given.
    bool keep(const Settings& settings, bool& utf8,
              std::map<std::string, Earlier>* earlier = nullptr);
    // The keys set since the queue last took them, with their latest values, for the file.
    struct Pending {
        std::map<std::string, std::string> changes;
        bool cleared = false;  // clearAll: the file's other keys go too
    };
    void schedule(const Settings& changes, bool clear);
    void writePending();
    std::optional<std::string> writeFile(const Pending& pending, const std::string& state);
    void sayOnce(bool& said, const std::string& message);

    std::filesystem::path file_;
    // Guards the values and the pending write; held briefly, never across disk work.
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
    // Members that are not strings, as JSON text, written back as they came.
    std::map<std::string, std::string> others_;
    bool unreadable_ = false;  // the file exists and could not be read: it is never replaced
    bool unsaved_ = false;     // the last attempt to write the file failed
    // Not yet taken by the queue (or back from a write that failed); a block to take them is
    // queued or about to run while `scheduled_`.
    Pending pending_;
    bool scheduled_ = false;
    WriteObserver observer_;
    FileObserver fileObserver_;
    // Touched only on the queue (and by the constructor, before anything is queued).
    bool saidUnreadable_ = false;
    bool saidUnsaved_ = false;
    // Last: it stops (after its blocks) before the members they use go.
    SerialQueue queue_;
};

}  // namespace platform
