#include "platform/foundation/UserDefaults.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/foundation/Json.h"
#include "platform/foundation/Trace.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

using Values = std::map<std::string, std::string>;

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
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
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

void syncDirectory(const fs::path& dir) {
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Temporary file in the same folder, fsync, rename over the file, fsync the folder.
bool replaceFileAtomically(const fs::path& file, const std::string& text) {
    const fs::path dir = file.parent_path();
    if (!ensureDirectory(dir)) return false;
    std::string temporary = file.string() + ".tmp-XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool written = fchmod(fd, 0600) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    syncDirectory(dir);
    return true;
}

std::optional<std::string> readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

std::optional<Values> parseSettings(const std::string& text) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    Values values;
    for (const auto& [key, value] : parsed->items())
        if (value.is_string()) values.emplace(key, value.get<std::string>());
    return values;
}

// Keeps a damaged file for whoever wants to look at it, under a name not yet taken.
void moveAside(const fs::path& file) {
    const std::string stem = file.string() + ".damaged-" + std::to_string(std::time(nullptr));
    std::string aside = stem;
    std::error_code error;
    for (int n = 1; fs::exists(aside, error); ++n) aside = stem + "-" + std::to_string(n);
    if (rename(file.c_str(), aside.c_str()) == 0)
        trace("settings: damaged file kept as " + aside);
    else
        trace("settings: damaged file could not be moved aside: " + file.string());
}

// Bytes that are not UTF-8 cannot stand in a JSON file as they are: they are written as
// U+FFFD rather than losing the whole file.
std::string encodeSettings(const Values& values) {
    json::Value object = json::Value::object();
    for (const auto& [key, value] : values) object[key] = value;
    return object.dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

bool isValidUtf8(const std::string& text) {
    return json::encode(json::Value(text)).has_value();
}

}  // namespace

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)), values_(readFile()) {}

UserDefaults& UserDefaults::standard() {
    // Never destroyed: a token callback on the session's thread may still write while the
    // process exits.
    static auto* defaults = new UserDefaults(defaultDirectory() / "settings.json");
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
    const bool utf8 = isValidUtf8(value) && isValidUtf8(key);
    if (!utf8) trace("settings: a key or value that is not UTF-8 is written with replacements");
    bool written = false;
    WriteObserver observer;
    {
        std::lock_guard writing(fileMutex_);
        {
            std::lock_guard lock(mutex_);
            values_[key] = value;
            observer = observer_;
        }
        written = writeFile();
    }
    if (observer) observer(key, value);
    return written && utf8;
}

void UserDefaults::observeWrites(WriteObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void UserDefaults::reload() {
    std::lock_guard writing(fileMutex_);
    Values loaded = readFile();
    std::lock_guard lock(mutex_);
    values_ = std::move(loaded);
}

void UserDefaults::clearAll() {
    std::lock_guard writing(fileMutex_);
    {
        std::lock_guard lock(mutex_);
        values_.clear();
    }
    writeFile();
}

// Caller holds fileMutex_.
std::map<std::string, std::string> UserDefaults::readFile() const {
    std::error_code error;
    if (!fs::exists(file_, error)) return {};
    auto text = readText(file_);
    auto values = text ? parseSettings(*text) : std::nullopt;
    if (values) return std::move(*values);
    moveAside(file_);
    return {};
}

// Caller holds fileMutex_; writes the values as they are now.
bool UserDefaults::writeFile() {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        text = encodeSettings(values_);
    }
    if (replaceFileAtomically(file_, text)) return true;
    trace("settings: could not write " + file_.string());
    return false;
}

}  // namespace platform
