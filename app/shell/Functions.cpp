#include "app/shell/Functions.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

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

std::string Functions::fileUrl(std::string_view name, std::string_view extension) {
    std::string url = baseUrl();
    url += "/assets/files/";
    url += name;
    url += ".";
    url += extension;
    return url;
}
