#include "platform/display/MemberFiles.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace platform {

namespace {

// A user's home folder from the account database, or "" when there is none.
std::string accountHome(const char* name) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    const int failed = name
                           ? ::getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found)
                           : ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    return failed == 0 && found && found->pw_dir ? std::string(found->pw_dir) : std::string();
}

// The name with a leading `~` or `~NAME` replaced by that home folder, as shells and the line
// editor's completion read it; unchanged when there is no such user.
std::string withHomeExpanded(std::string_view typed) {
    if (!typed.starts_with('~')) return std::string(typed);
    const auto slash = typed.find('/');
    const std::string user(typed.substr(1, slash == std::string_view::npos ? slash : slash - 1));
    std::string home;
    if (user.empty()) {
        const char* variable = std::getenv("HOME");
        home = variable && *variable ? variable : accountHome(nullptr);
    } else {
        home = accountHome(user.c_str());
    }
    if (home.empty()) return std::string(typed);
    return home + std::string(slash == std::string_view::npos ? "" : typed.substr(slash));
}

}  // namespace

std::filesystem::path memberStartFolder() {
    std::error_code error;
    const char* named = std::getenv("MEMBER_APP_START_DIR");
    std::filesystem::path folder =
        named && *named ? std::filesystem::path(named) : std::filesystem::current_path(error);
    return std::filesystem::absolute(folder, error).lexically_normal();
}

std::filesystem::path memberFile(std::string_view typed) {
    std::filesystem::path file = withHomeExpanded(typed);
    if (file.is_relative()) file = memberStartFolder() / file;
    return file;
}

}  // namespace platform
