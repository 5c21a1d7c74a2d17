#pragma once

#include <optional>
#include <string>
#include <string_view>

// The shell's stateless helpers: the compiled-in connection settings and a few text helpers
// that screens and reply parsers share. Safe from any thread.
class Functions {
  public:
    // The connection settings table: "server_url", "username", "password", "app_date";
    // any other key (compared exactly) gives "".
    static std::string setting(std::string_view key);

    // The service base address: the compiled-in https address, or MEMBER_APP_BASE_URL when
    // set at start. Built once.
    static const std::string& baseUrl();

    // The settings the environment gives at start (an empty value counts as unset), checked
    // before anything uses them: nothing when they can be used, else one line naming the
    // variable, its value and what is expected.
    static std::optional<std::string> startupProblem();
    // The check of a base address: an http or https address with a host, no user name or
    // password, and no port over 65535.
    static bool isUsableBaseUrl(std::string_view url);

    // Rewrites a 14-digit service date through a pattern whose letters Y, m, d, H, i and s
    // stand for year, month, day, hour, minute and second.
    std::string convertDate(std::string_view date, std::string_view pattern) const;

    // The whole text is 1 to 64 ASCII digits.
    static bool isNumber(std::string_view text);
    // The whole text is a whole number, or digits, one point and 1 to 64 digits.
    static bool isDecimalNumber(std::string_view text);

    // The address of a remote file: base address, "/assets/files/", name, ".", extension. The
    // name and the extension come from the service: in each, "/", "?", "#", "%", spaces and
    // control bytes are percent-encoded, so the two stay within one path segment of that
    // folder. A name or extension "." or "..", or both empty, gives "" (no address).
    static std::string fileUrl(std::string_view name, std::string_view extension);
};
