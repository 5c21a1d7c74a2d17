#include "platform/display/ScreenCommand.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/display/Quoting.h"

namespace platform {

namespace {

constexpr std::string_view spaces = " \t";

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Takes the next word off `rest` (words are separated by spaces or tabs).
std::string_view nextWord(std::string_view& rest) {
    const auto start = rest.find_first_not_of(spaces);
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const auto end = rest.find_first_of(spaces);
    std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    return word;
}

// What follows the words already taken, without the spaces that separate it from them.
std::string_view remainder(std::string_view rest) {
    const auto start = rest.find_first_not_of(spaces);
    return start == std::string_view::npos ? std::string_view{} : rest.substr(start);
}

bool wholeNumber(std::string_view word, int& value) {
    if (word.empty()) return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc{} && end == word.data() + word.size();
}

bool secondsOf(std::string_view word, double& value) {
    if (word.empty()) return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc{} && end == word.data() + word.size() && std::isfinite(value) &&
           value >= 0;
}

struct VerbEntry {
    std::string_view name;
    ScreenCommand::Verb verb;
    const char* usage;
};

constexpr VerbEntry verbs[] = {
    {"tap", ScreenCommand::Verb::tap, "tap ID"},
    {"type", ScreenCommand::Verb::type, "type ID TEXT"},
    {"select", ScreenCommand::Verb::select, "select ID ROW"},
    {"scroll", ScreenCommand::Verb::scroll, "scroll ID ROW"},
    {"segment", ScreenCommand::Verb::segment, "segment ID INDEX"},
    {"pick", ScreenCommand::Verb::pick, "pick ID COMPONENT ROW"},
    {"tab", ScreenCommand::Verb::tab, "tab INDEX"},
    {"image", ScreenCommand::Verb::image, "image PATH"},
    {"wait", ScreenCommand::Verb::wait, "wait SECONDS"},
    {"show", ScreenCommand::Verb::show, "show"},
    {"quit", ScreenCommand::Verb::quit, "quit"},
};

}  // namespace

std::optional<ScreenCommand> ScreenCommand::parse(std::string_view line, std::string& error) {
    error.clear();
    std::string_view rest = trimRight(line);
    const std::string_view word = nextWord(rest);
    if (word.empty() || word.front() == '#') return std::nullopt;

    const VerbEntry* entry = nullptr;
    for (const auto& candidate : verbs)
        if (candidate.name == word) entry = &candidate;
    if (!entry) {
        error =
            "unknown command " + quoteText(word) +
            " (commands: tap, type, select, scroll, segment, pick, tab, image, wait, show, quit)";
        return std::nullopt;
    }
    auto usage = [&] {
        error = std::string("usage: ") + entry->usage;
        return std::nullopt;
    };

    ScreenCommand command;
    command.verb = entry->verb;
    // The words a verb takes, then nothing more (except for the texts that end a line).
    auto words = [&](std::size_t count, std::vector<std::string_view>& out) {
        for (std::size_t i = 0; i < count; ++i) {
            out.push_back(nextWord(rest));
            if (out.back().empty()) return false;
        }
        return true;
    };
    std::vector<std::string_view> args;
    switch (command.verb) {
        case Verb::tap:
            if (!words(1, args) || !remainder(rest).empty()) return usage();
            command.target = args[0];
            break;
        case Verb::type: {
            if (!words(1, args)) return usage();
            command.target = args[0];
            auto text = argumentText(remainder(rest));
            if (!text) {
                error = "malformed quoted text (escapes: \\n \\r \\t \\\" \\\\ \\xHH)";
                return std::nullopt;
            }
            command.text = std::move(*text);
            break;
        }
        case Verb::select:
        case Verb::scroll:
        case Verb::segment:
            if (!words(2, args) || !remainder(rest).empty()) return usage();
            command.target = args[0];
            if (!wholeNumber(args[1], command.first)) return usage();
            break;
        case Verb::pick:
            if (!words(3, args) || !remainder(rest).empty()) return usage();
            command.target = args[0];
            if (!wholeNumber(args[1], command.first) || !wholeNumber(args[2], command.second))
                return usage();
            break;
        case Verb::tab:
            if (!words(1, args) || !remainder(rest).empty()) return usage();
            if (!wholeNumber(args[0], command.first)) return usage();
            break;
        case Verb::image: {
            auto path = argumentText(remainder(rest));
            if (!path || path->empty()) return usage();
            command.target = std::move(*path);
            break;
        }
        case Verb::wait:
            if (!words(1, args) || !remainder(rest).empty()) return usage();
            if (!secondsOf(args[0], command.seconds)) {
                error = "usage: wait SECONDS (a number of seconds, fractions allowed)";
                return std::nullopt;
            }
            break;
        case Verb::show:
        case Verb::quit:
            if (!remainder(rest).empty()) return usage();
            break;
    }
    return command;
}

}  // namespace platform
