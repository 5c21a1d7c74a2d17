#include "app/shell/Functions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/UrlSession.h"

#ifndef SERVICE_BASE_URL
#error "SERVICE_BASE_URL must be defined by the build"
#endif

namespace {

constexpr std::string_view kUsername = "android";
constexpr std::string_view kPassword = "Mb7#qR2!vX9zK";  // the application's own service password
constexpr std::string_view kAppDate = "20200314000000";

bool isAsciiDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits UTF-8 text into characters, so a stray multi-byte character is never cut in half.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC0 ? 2
                                            : 1;
        std::size_t next = i + 1;
        while (next < text.size() && next < i + length &&
               (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        out.push_back(text.substr(i, next - i));
        i = next;
    }
    return out;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    std::size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

std::string startupEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The value as it was given, on one line: quotes, backslashes and control bytes escaped.
std::string quotedStartupValue(std::string_view value) {
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

std::string Functions::setting(std::string_view key) {
    if (key == "server_url") return baseUrl() + "/api/index.php";
    if (key == "username") return std::string(kUsername);
    if (key == "password") return std::string(kPassword);
    if (key == "app_date") return std::string(kAppDate);
    return "";
}

const std::string& Functions::baseUrl() {
    static const std::string url = [] {
        const char* configured = std::getenv("MEMBER_APP_BASE_URL");
        std::string value = configured && *configured ? configured : SERVICE_BASE_URL;
        while (!value.empty() && value.back() == '/') value.pop_back();
        return value;
    }();
    return url;
}

namespace {

constexpr std::string_view kBaseUrlExpected = "an http or https address";

// What a base address lacks, as the end of "expected ...", or nothing when it can be used.
std::optional<std::string> baseUrlProblem(std::string_view url) {
    const std::string general = std::string(kBaseUrlExpected) + ", such as https://example.com";
    std::string_view rest;
    for (std::string_view scheme : {"https://", "http://"})
        if (url.substr(0, scheme.size()) == scheme) rest = url.substr(scheme.size());
    const std::string_view authority = rest.substr(0, rest.find('/'));
    if (authority.empty()) return general;
    // The endpoint's path is appended to it: no query or fragment, no space or control byte.
    const bool clean = std::none_of(rest.begin(), rest.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '?' || c == '#';
    });
    if (!clean) return general;
    // A user name or password would go with every request, over plain http too.
    if (authority.find('@') != std::string_view::npos)
        return std::string(kBaseUrlExpected) +
               " without a user name or password, such as https://example.com";
    // The host, then an optional port; an IPv6 host is written in brackets.
    std::string_view host = authority;
    std::string_view port;
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return general;
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return general;
        if (!after.empty()) port = after.substr(1);
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty())
        return std::string(kBaseUrlExpected) + " with a host, such as https://example.com:8443";
    // An empty port is the scheme's own.
    const bool portFits = port.empty() || (port.size() <= 5 && isAsciiDigits(port) &&
                                           std::stoul(std::string(port)) <= 65535);
    if (!portFits)
        return std::string(kBaseUrlExpected) +
               " with a port of at most 65535, such as https://example.com:8443";
    return std::nullopt;
}

}  // namespace

bool Functions::isUsableBaseUrl(std::string_view url) {
    return !baseUrlProblem(url);
}

std::optional<std::string> Functions::startupProblem() {
    if (auto url = startupEnvironment("MEMBER_APP_BASE_URL"); !url.empty()) {
        if (auto expected = baseUrlProblem(url))
            return "MEMBER_APP_BASE_URL=" + quotedStartupValue(url) + " is not usable: expected " +
                   *expected;
    }
    if (auto file = startupEnvironment("MEMBER_APP_CA_FILE"); !file.empty()) {
        if (auto problem = platform::UrlSession::extraCaProblem(file); !problem.empty())
            return "MEMBER_APP_CA_FILE=" + quotedStartupValue(file) + " is not usable (" + problem +
                   "): expected a readable PEM file of certificate authorities";
    }
    return std::nullopt;
}

std::string Functions::convertDate(std::string_view date, std::string_view pattern) const {
    const auto chars = characters(date);
    // first(n): the first n characters; last2: the last two characters of that.
    auto part = [&](std::size_t firstN, bool lastTwo) {
        std::size_t end = std::min(firstN, chars.size());
        std::size_t begin = lastTwo && end > 2 ? end - 2 : 0;
        std::string out;
        for (std::size_t i = begin; i < end; ++i) out += chars[i];
        return out;
    };
    const std::string year = part(4, false);
    const std::string month = part(6, true);
    const std::string day = part(8, true);
    const std::string hour = part(10, true);
    const std::string minute = part(12, true);
    const std::string second = part(14, true);

    std::string text(pattern);
    replaceAll(text, "Y", year);
    replaceAll(text, "m", month);
    replaceAll(text, "d", day);
    replaceAll(text, "H", hour);
    replaceAll(text, "i", minute);
    replaceAll(text, "s", second);
    return text;
}

bool Functions::isNumber(std::string_view text) {
    return !text.empty() && text.size() <= 64 && isAsciiDigits(text);
}

bool Functions::isDecimalNumber(std::string_view text) {
    if (isNumber(text)) return true;
    auto point = text.find('.');
    if (point == std::string_view::npos) return false;
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = text.substr(point + 1);
    return !whole.empty() && isAsciiDigits(whole) && isNumber(fraction);
}

namespace {

// A part of one path segment: what could end the segment or the path ("/", "?", "#"), start an
// escape ("%"), and spaces and control bytes are written as %XX; the rest, dots too, as is.
void appendFileUrlPart(std::string& url, std::string_view part) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        const bool escaped =
            c == '/' || c == '?' || c == '#' || c == '%' || byte <= 0x20 || byte == 0x7F;
        if (escaped) {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0x0F];
        } else {
            url += c;
        }
    }
}

// "." and ".." would be read as the folder itself or the one above it.
bool isDotSegment(std::string_view part) {
    return part == "." || part == "..";
}

}  // namespace

std::string Functions::fileUrl(std::string_view name, std::string_view extension) {
    // The empty pair would name the folder itself, as "." does.
    if (isDotSegment(name) || isDotSegment(extension) || (name.empty() && extension.empty()))
        return {};
    std::string url = baseUrl();
    url += "/assets/files/";
    appendFileUrlPart(url, name);
    url += ".";
    appendFileUrlPart(url, extension);
    return url;
}
