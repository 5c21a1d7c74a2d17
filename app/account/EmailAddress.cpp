#include "app/account/EmailAddress.h"

#include <algorithm>

namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLocalCharacter(char c) {
    return isLetter(c) || isDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

bool isDomainCharacter(char c) {
    return isLetter(c) || isDigit(c) || c == '.' || c == '-';
}

}  // namespace

bool isEmailAddress(std::string_view text) {
    // "@" is in neither character set, so the first one ends the local part and no other may
    // follow.
    const auto at = text.find('@');
    if (at == std::string_view::npos || at == 0) return false;
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    if (!std::all_of(local.begin(), local.end(), isLocalCharacter)) return false;
    if (!std::all_of(domain.begin(), domain.end(), isDomainCharacter)) return false;

    // The final part holds letters only, so it can only start after the domain's last dot,
    // and at least one character must come before that dot.
    const auto dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view last = domain.substr(dot + 1);
    return last.size() >= 2 && last.size() <= 64 && std::all_of(last.begin(), last.end(), isLetter);
}

std::optional<std::string> emailFieldProblem(std::string_view text) {
    if (text.empty()) return "E-mail not entered!";
    if (!isEmailAddress(text)) return "E-mail you entered is invalid!";
    return std::nullopt;
}
