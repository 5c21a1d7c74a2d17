#include "platform/foundation/UserDefaults.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/dispatch/MainLoop.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Trace.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

using Values = std::map<std::string, std::string>;

// Said when the program's end has waited about a second for the disk.
constexpr std::string_view slowSaveNote =
    "member-app: the settings are still being saved (the disk is slow); Ctrl-C again ends "
    "without them";

// Tells the main thread that the store's queue has come to it: when its block has run, or
// was dropped unrun.
class QueueReached {
  public:
    explicit QueueReached(std::shared_ptr<std::atomic<bool>> reached)
        : reached_(std::move(reached)) {}
    ~QueueReached() {
        reached_->store(true);
        MainLoop::shared().wake();
    }
    QueueReached(const QueueReached&) = delete;
    QueueReached& operator=(const QueueReached&) = delete;

  private:
    std::shared_ptr<std::atomic<bool>> reached_;
};

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path homeDirectory() {
    if (auto home = environment("HOME"); !home.empty()) return home;
    std::string buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_dir;
    return ".";
}

// Creates the missing folders of the path, private to the user.
bool ensureDirectory(const fs::path& dir) {
    if (dir.empty()) return true;
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) errno = ENOTDIR;
        return S_ISDIR(st.st_mode);
    }
    if (dir.has_parent_path() && dir.parent_path() != dir && !ensureDirectory(dir.parent_path()))
        return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// False when the folder's entries may not be on disk. A file system whose folders have no
// sync of their own (EINVAL) keeps them with its files.
bool syncDirectory(const fs::path& dir) {
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

std::string systemError() {
    return std::strerror(errno);
}

std::string temporaryPrefix(const fs::path& file) {
    return file.filename().string() + ".tmp-";
}

// What replacing the file came to: no problem once the new text is on disk; otherwise why
// not, and whether the text took the file's place all the same (its folder not synced, so on
// disk or not, nobody can tell).
struct FileReplacement {
    std::string problem;
    bool inPlace = false;
};

// Temporary file in the same folder, fsync, rename over the file, fsync the folder. Under the
// settings lock, so that the temporary is never taken for one left behind.
FileReplacement replaceFileAtomically(const fs::path& file, const std::string& text) {
    const fs::path dir = file.parent_path();
    if (!ensureDirectory(dir)) return {"cannot make the folder: " + systemError()};
    std::string temporary = (dir / temporaryPrefix(file)).string() + "XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return {systemError()};
    bool written = fchmod(fd, 0600) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    std::string problem = written ? "" : systemError();
    if (close(fd) != 0 && written) {
        written = false;
        problem = systemError();
    }
    if (written && rename(temporary.c_str(), file.c_str()) != 0) {
        written = false;
        problem = systemError();
    }
    if (!written) {
        unlink(temporary.c_str());
        return {problem};
    }
    // Renamed but not yet on disk until its folder is.
    if (!syncDirectory(dir)) return {"cannot sync the folder: " + systemError(), true};
    return {};
}

// The file's bytes, at most `limit` + 1 of them, so that a larger file shows without being
// read whole. Nothing when there is no file; the reason when it cannot be read.
struct SettingsText {
    std::optional<std::string> text;
    std::string problem;
};

SettingsText readSettingsText(const fs::path& file, std::size_t limit) {
    SettingsText result;
    std::string problem;
    result.text = readRegularFile<std::string>(file, limit, problem);
    // No file, or a folder on the way that is not one: nothing was stored.
    if (!result.text && errno != ENOENT && errno != ENOTDIR) result.problem = problem;
    return result;
}

// The file's JSON object; nothing for a file larger than maxFileBytes or that is not one.
std::optional<json::Value> parseObject(const std::string& text) {
    if (text.size() > UserDefaults::maxFileBytes) return std::nullopt;
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

std::string whyDamaged(const std::string& text) {
    return text.size() > UserDefaults::maxFileBytes ? "larger than 1 MiB" : "not a JSON object";
}

struct SettingsContent {
    Values strings;
    Values others;  // as JSON text
};

std::optional<SettingsContent> parseSettings(const std::string& text) {
    auto parsed = parseObject(text);
    if (!parsed) return std::nullopt;
    SettingsContent content;
    for (const auto& [key, value] : parsed->items()) {
        if (value.is_string())
            content.strings.emplace(key, value.get<std::string>());
        else
            content.others.emplace(key, value.dump());
    }
    return content;
}

// Keeps a damaged file for whoever wants to look at it, under a name not yet taken, and says
// so on standard error whether or not tracing is on: the member loses what it held. `named` is
// the name the member knows it by (the link when `file` is a link's target); `then` what the
// run does without it.
void moveAside(const fs::path& file, const fs::path& named, const std::string& why,
               const std::string& then) {
    const std::string stem = file.string() + ".damaged-" + std::to_string(std::time(nullptr));
    std::string aside = stem;
    std::error_code error;
    for (int n = 1; fs::exists(aside, error); ++n) aside = stem + "-" + std::to_string(n);
    const std::string kept = rename(file.c_str(), aside.c_str()) == 0
                                 ? "it is kept as " + aside
                                 : "it could not be kept aside (" + systemError() + ")";
    std::fprintf(stderr, "settings: %s is damaged (%s); %s, and %s\n", named.c_str(), why.c_str(),
                 kept.c_str(), then.c_str());
}

// The file the settings are kept in: `file` itself, or, when it is a symbolic link of the
// user's own (a dotfile manager's), the regular file of the user's own that it leads to,
// wherever that is: it is read and replaced there, and the link stays. Nothing, with why, for
// a link that leads nowhere or to anything else, or that another user made (a program run as
// root never writes where a member's link points).
std::optional<fs::path> settingsTarget(const fs::path& file, std::string& problem) {
    struct stat named {};
    if (lstat(file.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) return file;
    char* resolved = realpath(file.c_str(), nullptr);
    if (!resolved) {
        problem = "a link that leads nowhere: " + systemError();
        return std::nullopt;
    }
    fs::path target = resolved;
    std::free(resolved);
    struct stat status {};
    if (named.st_uid != geteuid() || stat(target.c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        problem = "a link to " + target.string() +
                  "; only a link of the user's own to a regular file of the user's own is followed";
        return std::nullopt;
    }
    return target;
}

// Held while a store reads the file, changes its keys and replaces it, so that two copies on
// one file take turns: a lock file beside the file written (where a link leads, so that two
// folders whose links lead to one file share it; never removed: a lock on a file that another
// process unlinked would be a lock on nothing). The lock goes with its process.
class SettingsLock {
  public:
    // With `wait`, waits until the lock is free, making its file when there is none; without,
    // takes it only when its file is there and nobody holds it.
    SettingsLock(const fs::path& file, bool wait) {
        const fs::path path = file.string() + ".lock";
        fd_ = openRegularFile(path, problem_, O_RDWR | O_NOFOLLOW | (wait ? O_CREAT : 0));
        if (fd_ < 0) {
            problem_ = "cannot open " + path.string() + ": " + problem_;
            return;
        }
        while (flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
            if (errno == EINTR) continue;
            problem_ = "cannot lock " + path.string() + ": " + systemError();
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~SettingsLock() {
        if (fd_ >= 0) close(fd_);
    }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // "" once held.
    const std::string& problem() const { return problem_; }

  private:
    int fd_ = -1;
    std::string problem_;
};

// Removes the temporary files beside `file` that writes cut short left behind. A write makes
// and renames (or removes) its temporary under the settings lock, so one found under the lock
// was left behind. Only when the lock is free at once (a start never waits for another copy's
// write: a later start sees to them), and only a regular file of the member's own (a FIFO, a
// link or a folder of that name is left alone).
void removeLeftTemporaries(const fs::path& file) {
    const SettingsLock lock(file, false);
    if (!lock.problem().empty()) return;
    std::error_code error;
    const std::string prefix = temporaryPrefix(file);
    for (const auto& entry : fs::directory_iterator(file.parent_path(), error)) {
        const fs::path path = entry.path();
        if (!path.filename().string().starts_with(prefix)) continue;
        struct stat named {};
        if (lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
            named.st_uid == geteuid() && unlink(path.c_str()) == 0)
            trace("settings: removed " + path.string() + ", left by a write cut short");
    }
}

// Bytes that are not UTF-8 cannot stand in a JSON file as they are: they are written as
// U+FFFD rather than losing the whole file.
std::string fileText(const json::Value& object) {
    return object.dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

json::Value settingsObject(const Values& values, const Values& others) {
    json::Value object = json::Value::object();
    for (const auto& [key, text] : others)
        if (auto value = json::parse(text)) object[key] = std::move(*value);
    for (const auto& [key, value] : values) object[key] = value;
    return object;
}

std::string encodeSettings(const Values& values, const Values& others) {
    return fileText(settingsObject(values, others));
}

bool isValidUtf8(const std::string& text) {
    return json::encode(json::Value(text)).has_value();
}

// The bytes a value takes in the file: its JSON text, escapes and replacements included.
std::size_t storedBytes(const std::string& value) {
    return json::Value(value).dump(-1, ' ', false, json::Value::error_handler_t::replace).size();
}

}  // namespace

struct UserDefaults::Loaded {
    Values strings;
    Values others;
    std::string unreadable;  // why the file could not be read; "" when it could, or is missing
};

UserDefaults::UserDefaults(fs::path file)
    : file_(std::move(file)), queue_("settings " + file_.filename().string()) {
    std::string problem;
    removeLeftTemporaries(settingsTarget(file_, problem).value_or(file_));
    adopt(readFile());
}

UserDefaults::~UserDefaults() {
    flush();
}

UserDefaults& UserDefaults::standard() {
    // Never destroyed: a token callback on the session's thread may still write while the
    // process exits. What is pending when the process ends is written before it goes.
    static auto* defaults = [] {
        auto* store = new UserDefaults(defaultDirectory() / "settings.json");
        static const pid_t owner = getpid();
        // A child forked without exec has no thread for the queue: the writes are the owner's.
        std::atexit([] {
            if (getpid() == owner) standard().flush();
        });
        return store;
    }();
    return *defaults;
}

fs::path UserDefaults::defaultDirectory() {
    if (auto dir = environment("MEMBER_APP_DATA_DIR"); !dir.empty()) return dir;
    // XDG asks for relative values to be ignored.
    if (fs::path xdg = environment("XDG_DATA_HOME"); xdg.is_absolute()) return xdg / "member-app";
    return homeDirectory() / ".local" / "share" / "member-app";
}

std::string UserDefaults::stringForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

bool UserDefaults::setString(const std::string& value, const std::string& key) {
    return setStrings({{key, value}});
}

bool UserDefaults::setStrings(const Settings& values) {
    bool utf8 = true;
    bool saving = false;
    {
        std::lock_guard lock(mutex_);
        saving = !unreadable_ && !unsaved_;
    }
    return keep(values, utf8) && utf8 && saving;
}

bool UserDefaults::saveStrings(const Settings& values) {
    bool utf8 = true;
    std::map<std::string, Earlier> earlier;
    if (!keep(values, utf8, &earlier)) return false;
    if (flush()) return utf8;
    // Refused: left pending, the values would reach the disk with the next write, and over
    // another copy's save made meanwhile. Taken back, unless written since or set again.
    std::lock_guard lock(mutex_);
    const auto stillOurs = [&](const auto& setting) {
        const auto held = values_.find(setting.first);
        const auto pending = pending_.changes.find(setting.first);
        return held != values_.end() && held->second == setting.second &&
               (unreadable_ ||
                (pending != pending_.changes.end() && pending->second == setting.second));
    };
    if (!std::all_of(values.begin(), values.end(), stillOurs)) return false;
    for (const auto& [key, was] : earlier) {
        values_.erase(key);
        others_.erase(key);
        pending_.changes.erase(key);
        if (was.value) values_[key] = *was.value;
        if (was.other) others_[key] = *was.other;
        if (was.pending) pending_.changes[key] = *was.pending;
    }
    return false;
}

bool UserDefaults::keep(const Settings& changes, bool& utf8,
                        std::map<std::string, Earlier>* earlier) {
    if (changes.empty()) return true;
    for (const auto& [key, value] : changes) {
        if (storedBytes(key) + storedBytes(value) > maxValueBytes) {
            trace("settings: a value of " + std::to_string(value.size()) + " bytes for " +
                  key.substr(0, 64) + " is over the bound and is not kept");
            return false;
        }
        utf8 = utf8 && isValidUtf8(value) && isValidUtf8(key);
    }
    if (!utf8) trace("settings: a key or value that is not UTF-8 is written with replacements");
    WriteObserver observer;
    {
        std::lock_guard lock(mutex_);
        Values values = values_;
        Values others = others_;
        for (const auto& [key, value] : changes) {
            values[key] = value;
            others.erase(key);
        }
        // A file the store would refuse to read is never written: the write is refused whole
        // and the earlier values stay.
        if (encodeSettings(values, others).size() > maxFileBytes) {
            trace("settings: " + changes.begin()->first.substr(0, 64) +
                  " is not kept: the file would be too large");
            return false;
        }
        const auto held = [](const Values& from, const std::string& key) {
            const auto it = from.find(key);
            return it == from.end() ? std::nullopt : std::optional(it->second);
        };
        if (earlier)
            for (const auto& change : changes)
                earlier->emplace(change.first,
                                 Earlier{held(values_, change.first), held(others_, change.first),
                                         held(pending_.changes, change.first)});
        values_ = std::move(values);
        others_ = std::move(others);
        schedule(changes, false);
        observer = observer_;
    }
    if (observer)
        for (const auto& [key, value] : changes) observer(key, value);
    return true;
}

bool UserDefaults::flush() {
    auto& loop = MainLoop::shared();
    if (!loop.isMainThread()) {
        queue_.sync([] {});
    } else {
        // The main thread waits with the ending signals in view: a block queued now runs
        // after every write made before, and says so whether it runs or is dropped.
        auto reached = std::make_shared<std::atomic<bool>>(false);
        queue_.async([mark = std::make_shared<QueueReached>(reached)] {});
        loop.waitUntil([&] { return reached->load(); }, slowSaveNote);
    }
    std::lock_guard lock(mutex_);
    return !unreadable_ && !unsaved_;
}

void UserDefaults::observeWrites(WriteObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void UserDefaults::observeFileWrites(FileObserver observer) {
    std::lock_guard lock(mutex_);
    fileObserver_ = std::move(observer);
}

void UserDefaults::reload() {
    queue_.sync([this] { adopt(readFile()); });
}

void UserDefaults::clearAll() {
    {
        std::lock_guard lock(mutex_);
        values_.clear();
        others_.clear();
        schedule({}, true);
    }
    flush();
}

// Caller holds mutex_. The changes join those not yet taken by the queue; one queued block
// writes whatever is pending when it runs, so writes made meanwhile cost one replacement.
void UserDefaults::schedule(const Settings& changes, bool clear) {
    if (unreadable_) return;  // what the file holds is not ours to replace
    if (clear) pending_ = Pending{{}, true};
    for (const auto& [key, value] : changes) pending_.changes[key] = value;
    if (scheduled_) return;
    scheduled_ = true;
    queue_.async([this] { writePending(); });
}

// On the queue.
void UserDefaults::writePending() {
    Pending taken;
    std::string state;
    {
        std::lock_guard lock(mutex_);
        scheduled_ = false;
        if (pending_.changes.empty() && !pending_.cleared) return;
        taken = std::exchange(pending_, {});
        state = encodeSettings(values_, others_);
    }
    const std::optional<std::string> written = writeFile(taken, state);
    FileObserver observer;
    {
        std::lock_guard lock(mutex_);
        unsaved_ = !written;
        if (!written) {
            // Tried again with the next write, under what was set since.
            if (!pending_.cleared) {
                pending_.cleared = taken.cleared;
                pending_.changes.merge(taken.changes);
            }
        } else if (!written->empty()) {
            observer = fileObserver_;
        }
    }
    if (observer) observer(*written);
}

// On the queue, or in the constructor.
UserDefaults::Loaded UserDefaults::readFile() {
    Loaded loaded;
    const std::optional<fs::path> target = settingsTarget(file_, loaded.unreadable);
    if (!target) return loaded;
    SettingsText read = readSettingsText(*target, maxFileBytes);
    if (!read.problem.empty()) {
        loaded.unreadable = read.problem;
        return loaded;
    }
    if (!read.text) return loaded;
    auto content = parseSettings(*read.text);
    if (!content) {
        moveAside(*target, file_, whyDamaged(*read.text), "this run starts with no settings");
        return loaded;
    }
    loaded.strings = std::move(content->strings);
    loaded.others = std::move(content->others);
    return loaded;
}

// On the queue, or in the constructor.
void UserDefaults::adopt(Loaded loaded) {
    if (!loaded.unreadable.empty())
        sayOnce(saidUnreadable_, "settings: cannot read " + file_.string() + " (" +
                                     loaded.unreadable +
                                     "); it is left as it is, and this run starts with no "
                                     "settings and saves none");
    std::lock_guard lock(mutex_);
    values_ = std::move(loaded.strings);
    others_ = std::move(loaded.others);
    unreadable_ = !loaded.unreadable.empty();
}

// On the queue. Under the lock, the file as it is on disk gets the keys this store changed
// since its last write, so that another copy's keys stay as that copy left them; a missing or
// damaged file, or one emptied by clearAll, gets the store's whole `state`. A write that
// changes nothing on disk (a reply storing the name it stored before) costs a read, not a file
// replaced and synced. The text written ("" when the file held it already), or nothing when
// the file could not be written.
std::optional<std::string> UserDefaults::writeFile(const Pending& pending,
                                                   const std::string& state) {
    {
        std::lock_guard lock(mutex_);
        if (unreadable_) return std::nullopt;  // what it holds is not ours to replace
    }
    const auto refused = [&](const std::string& problem, bool inPlace = false) {
        sayOnce(saidUnsaved_, "settings: cannot save to " + file_.string() + " (" + problem +
                                  "); " +
                                  (inPlace ? "what is set may not be on disk"
                                           : "what is set lasts only until the program ends"));
        return std::optional<std::string>();
    };
    std::string problem;
    const std::optional<fs::path> target = settingsTarget(file_, problem);
    if (!target) return refused(problem);
    if (!ensureDirectory(file_.parent_path()))
        return refused("cannot make the folder: " + systemError());
    const SettingsLock lock(*target, true);
    if (!lock.problem().empty()) return refused(lock.problem());
    const SettingsText now = readSettingsText(*target, maxFileBytes);
    if (!now.problem.empty()) return refused("cannot read it: " + now.problem);
    std::string text = state;
    if (now.text && !pending.cleared) {
        if (auto object = parseObject(*now.text)) {
            for (const auto& [key, value] : pending.changes) (*object)[key] = value;
            text = fileText(*object);
        } else {
            moveAside(*target, file_, whyDamaged(*now.text), "this run's settings take its place");
        }
    }
    if (text.size() > maxFileBytes)
        return refused("with this run's settings it would be larger than 1 MiB");
    if (now.text && *now.text == text) return "";
    const FileReplacement replacement = replaceFileAtomically(*target, text);
    if (!replacement.problem.empty()) return refused(replacement.problem, replacement.inPlace);
    return text;
}

// On the queue, or in the constructor. Said whether or not tracing is on: the member loses
// settings.
void UserDefaults::sayOnce(bool& said, const std::string& message) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace platform
