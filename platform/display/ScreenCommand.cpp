/*
 * Reads a typed line into a command, and supplies what surrounds that: completion hints,
 * suggestions for mistyped commands, and the help text. One table of verbs drives it all: parse
 * finds the entry and checks the arguments the verb takes, while names, help and the suggestions
 * walk the same table. Lines are consumed from the left through a shrinking view, one word at a
 * time, and what remains is either refused or taken as the text that ends the line. Nothing is
 * kept between calls; the results own copies of their text. A mistyped word is matched to the
 * nearest name by edit distance, within a limit that grows with its length.
 */
#include "platform/display/ScreenCommand.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/display/Quoting.h"
#include "platform/foundation/HttpText.h"

namespace platform {

namespace {

constexpr std::string_view spaces = " \t";

// Drops line ends only. Trailing spaces stay, so they reach `type` and `image` as part of the
// text.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Takes the next word off `rest` (words are separated by spaces or tabs).
std::string_view nextWord(std::string_view& rest) {
    // An empty word means that nothing but separators was left. After a word, `rest` still begins
    // with the separator that ended it, which the next call or remainder() skips.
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
    // from_chars stops at the first character it cannot use, so `2x` is refused by the end check
    // and a number too big for an int by the error. A minus sign is accepted: no range is checked
    // here.
    return error == std::errc{} && end == word.data() + word.size();
}

bool secondsOf(std::string_view word, double& value) {
    if (word.empty()) return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars also reads `inf` and `nan`, which isfinite turns down.
    return error == std::errc{} && end == word.data() + word.size() && std::isfinite(value) &&
           value >= 0;
}

// An entry of the command table. `name` is what the first word must equal; `usage` serves both the
// error for wrong arguments and the help list.
struct VerbEntry {
    std::string_view name;
    ScreenCommand::Verb verb;
    const char* usage;
    const char* summary;  // one line of `help`
    const char* detail;   // `help COMMAND`: what it does, then an example
};

// The order here is the order of help's list and of names(), and it decides between equally near
// suggestions. A new verb also needs its case in parse and, when its first argument is a view's
// ID, in actsOnView. In `detail`, a line that starts with "example:" is kept apart when help
// refills the text; the last line has no '\n', as help adds it.
constexpr VerbEntry verbs[] = {
    {"tap", ScreenCommand::Verb::tap, "tap ID", "tap a button or a view that responds to taps",
     "Taps a button or other control, or a view that responds to taps (a tappable label or\n"
     "image). `tap sheet/INDEX` chooses action INDEX of the open sheet or alert.\n"
     "Refused when the view is disabled, does not take touches or is covered by another\n"
     "view (a busy screen's overlay covers it all).\n"
     "example: tap btnSignin"},
    {"type", ScreenCommand::Verb::type, "type ID TEXT", "replace the text of a field or text view",
     "Replaces the text of a field or text view as the member types it. TEXT is the rest of\n"
     "the line; quote it to type an empty text, spaces at either end or special characters,\n"
     "with the dump's escapes: \\n \\r \\t \\\" \\\\ \\xHH \\u{H..}.\n"
     "At a terminal, `type ID` with no text for a secure field (a password) asks for its\n"
     "text on a prompt of its own without showing it, and keeps it out of the history;\n"
     "piped, it types an empty text.\n"
     "For a field that is not secure it asks the same way, and shows what is typed.\n"
     "example: type textFieldUserName demo\n"
     "example: type textFieldUserName \"\"\n"
     "example: type textFieldPassword"},
    {"select", ScreenCommand::Verb::select, "select ID ROW", "tap row ROW of a table or collection",
     "Taps row ROW (from 0, counted through the sections) of a table or collection, scrolling\n"
     "it into view first.\n"
     "example: select tableView 2"},
    {"scroll", ScreenCommand::Verb::scroll, "scroll ID ROW",
     "scroll a table or collection to row ROW",
     "Scrolls a table or collection until row ROW is in view, a screenful at a time; the rows\n"
     "on the way come into view (a list that loads more as it scrolls does so).\n"
     "example: scroll tableView 20"},
    {"segment", ScreenCommand::Verb::segment, "segment ID INDEX", "select a segment",
     "Selects segment INDEX (from 0) of a segmented control; the dump lists its titles.\n"
     "example: segment segmentFilter 1"},
    {"pick", ScreenCommand::Verb::pick, "pick ID COMPONENT ROW", "turn a picker's wheel to a row",
     "Turns wheel COMPONENT (from 0) of a picker to row ROW (from 0). The dump's\n"
     "`component` lines under the picker list each wheel's titles in row order.\n"
     "example: pick pickerCost 0 2"},
    {"tab", ScreenCommand::Verb::tab, "tab INDEX", "tap a tab of the tab bar",
     "Taps tab INDEX (from 0) of the tab bar; the dump's `tabs` line lists their titles.\n"
     "example: tab 1"},
    {"image", ScreenCommand::Verb::image, "image PATH",
     "answer the open image picker with a picture file",
     "Answers the open image picker with a picture file. PATH is the rest of the line (quote\n"
     "it like TEXT).\n"
     "example: image /tmp/photo.png"},
    {"wait", ScreenCommand::Verb::wait, "wait SECONDS", "let time pass (0 to 3600 seconds)",
     "Lets SECONDS (0 to 3600, fractions allowed) pass while the program runs: a toast fades,\n"
     "a countdown ticks. The screen keeps being redrawn meanwhile.\n"
     "At a terminal, Ctrl-C on an empty line ends the wait.\n"
     "example: wait 4"},
    {"show", ScreenCommand::Verb::show, "show", "print the screen again",
     "Prints the screen again.\n"
     "example: show"},
    {"help", ScreenCommand::Verb::help, "help [COMMAND]", "list the commands, or explain one",
     "Lists the commands, or explains one.\n"
     "example: help type"},
    {"quit", ScreenCommand::Verb::quit, "quit", "end the program",
     "Ends the program; so do the end of the input and, at a terminal, Ctrl-D on an empty\n"
     "line.\n"
     "example: quit"},
};

// Matches exactly, letter case included. The pointer is into the constant table, so it stays
// valid; null when no verb has the name.
const VerbEntry* verbNamed(std::string_view word) {
    for (const auto& candidate : verbs)
        if (candidate.name == word) return &candidate;
    return nullptr;
}

std::string unknownCommand(std::string_view word) {
    // Quoted, so that control characters in the typed word are shown as escapes instead of acting
    // on the terminal.
    return "unknown command " + quoteText(word) + " (help lists the commands)";
}

}  // namespace

std::optional<ScreenCommand> ScreenCommand::parse(std::string_view line, std::string& error) {
    // With nullopt, an empty `error` is how a caller tells a blank line or a comment from a line
    // that was refused, so an earlier message must not linger.
    error.clear();
    std::string_view rest = trimRight(line);
    const std::string_view word = nextWord(rest);
    if (word.empty() || word.front() == '#') return std::nullopt;

    const VerbEntry* entry = verbNamed(word);
    if (!entry) {
        error = unknownCommand(word);
        return std::nullopt;
    }
    // Sets the message and yields nullopt in one go, so that each case can end with `return
    // usage()`.
    auto usage = [&] {
        error = std::string("usage: ") + entry->usage;
        return std::nullopt;
    };

    ScreenCommand command;
    command.verb = entry->verb;
    // The words a verb takes, then nothing more (except for the texts that end a line).
    auto words = [&](std::size_t count, std::vector<std::string_view>& out) {
        // Fails at the first missing word, with an empty one left at the end of `out`; the callers
        // give up at once then. The words are views into `line`, copied when they are stored in
        // the command.
        for (std::size_t i = 0; i < count; ++i) {
            out.push_back(nextWord(rest));
            if (out.back().empty()) return false;
        }
        return true;
    };
    std::vector<std::string_view> args;
    switch (command.verb) {
        case Verb::tap:
            // The remainder test refuses surplus words: `tap a b` gets the usage, not a tap on
            // `a`.
            if (!words(1, args) || !remainder(rest).empty()) return usage();
            command.target = args[0];
            break;
        case Verb::type: {
            if (!words(1, args)) return usage();
            command.target = args[0];
            // Taken from the line before unquoting, since the text alone cannot tell the two
            // apart: `type f ""` has a text given, which is empty; `type f` has none.
            command.textGiven = !remainder(rest).empty();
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
            // `pick pickerCost 0 2` gives target pickerCost, first 0 (the wheel) and second 2 (the
            // row).
            if (!wholeNumber(args[1], command.first) || !wholeNumber(args[2], command.second))
                return usage();
            break;
        case Verb::tab:
            if (!words(1, args) || !remainder(rest).empty()) return usage();
            if (!wholeNumber(args[0], command.first)) return usage();
            break;
        case Verb::image: {
            auto path = argumentText(remainder(rest));
            // Refuses a malformed quoted path, a missing one and "" alike. The path is then kept
            // in `target`, where other verbs have a view's ID.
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
        case Verb::help:
            // Empty for plain `help`, which is valid; only a name that is given has to be a known
            // one.
            command.target = nextWord(rest);
            if (!remainder(rest).empty()) return usage();
            if (!command.target.empty() && !verbNamed(command.target)) {
                error = unknownCommand(command.target);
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

std::vector<std::string> ScreenCommand::names() {
    std::vector<std::string> names;
    for (const auto& entry : verbs) names.emplace_back(entry.name);
    return names;
}

namespace {

// Whether the verb's first argument is a view's ID.
bool actsOnView(ScreenCommand::Verb verb) {
    using Verb = ScreenCommand::Verb;
    // Shared by completion and viewNamed, so that both agree on which verbs are followed by an ID.
    switch (verb) {
        case Verb::tap:
        case Verb::type:
        case Verb::select:
        case Verb::scroll:
        case Verb::segment:
        case Verb::pick:
            return true;
        default:
            return false;
    }
}

}  // namespace

ScreenCommand::Word ScreenCommand::wordAfter(std::string_view before) {
    // `before` is the text ahead of the word being completed, so the words in it decide what comes
    // next: none asks for a command, `tap` for a view, `pick pickerCost` (two taken) for something
    // that has no completion here.
    std::string_view rest = before;
    const std::string_view first = nextWord(rest);
    if (first.empty()) return Word::command;
    std::size_t taken = 1;
    while (!nextWord(rest).empty()) ++taken;
    const VerbEntry* entry = verbNamed(first);
    if (!entry) return Word::other;
    if (actsOnView(entry->verb)) return taken == 1 ? Word::view : Word::other;
    switch (entry->verb) {
        case Verb::image:
            // Whatever the count of words taken, as a path may contain spaces.
            return Word::file;  // the rest of the line
        case Verb::help:
            return taken == 1 ? Word::command : Word::other;
        default:
            return Word::other;
    }
}

std::string ScreenCommand::viewNamed(std::string_view line) {
    std::string_view rest = trimRight(line);
    const VerbEntry* entry = verbNamed(nextWord(rest));
    // The rest of the line is not checked: the ID is returned even when parse would refuse the
    // line, and "" when the verb has no word after it.
    if (!entry || !actsOnView(entry->verb)) return {};
    return std::string(nextWord(rest));
}

namespace {

// The first word of a line that is no command (nor a comment's), or "".
std::string_view unknownWord(std::string_view line) {
    std::string_view rest = trimRight(line);
    const std::string_view word = nextWord(rest);
    // Blank lines, comments and known commands all give an empty word, which the callers take as
    // nothing to suggest.
    if (word.empty() || word.front() == '#' || verbNamed(word)) return {};
    return word;
}

// The command a first word that is none was meant as, or "". `type` comes first among those as
// near: what follows a slipped `type` may be a secret.
std::string commandMeant(std::string_view word) {
    auto candidates = ScreenCommand::names();
    // nearestName keeps the first of equally near names. `typ` is one edit from both `tap` and
    // `type`, and `tap` is earlier in the table; moved to the front, `type` wins. The partition is
    // stable, so the others keep their order.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [](const std::string& name) { return name == "type"; });
    return nearestName(word, candidates);
}

}  // namespace

std::string ScreenCommand::meant(std::string_view line) {
    const std::string_view word = unknownWord(line);
    if (word.empty()) return {};
    // What ends a shell or most other programs.
    if (lowerCase(std::string(word)) == "exit")
        return "quit ends the program; so does Ctrl-D on an empty line";
    const std::string nearest = commandMeant(word);
    return nearest.empty() ? std::string() : "did you mean " + quoteText(nearest) + "?";
}

std::string ScreenCommand::unknownAtTerminal(std::string_view line) {
    const std::string_view word = unknownWord(line);
    if (word.empty()) return {};
    // A word near no command is not repeated in the message; one that is near gets the same
    // message as from parse.
    if (commandMeant(word).empty()) return "unknown command (help lists the commands)";
    return unknownCommand(word);
}

std::string ScreenCommand::slippedType(std::string_view line) {
    // An empty word is safely far from every name (`type` is four inserts away, one is allowed),
    // so blank lines and valid commands end here.
    if (commandMeant(unknownWord(line)) != "type") return {};
    std::string_view rest = trimRight(line);
    nextWord(rest);
    const std::string_view id = nextWord(rest);
    // Returns the ID only when nothing follows it: `tpye field` gives `field`, while `tpye field
    // secret` and `tpye` alone give "".
    return remainder(rest).empty() ? std::string(id) : std::string();
}

namespace {

// Edits (insert, delete, replace one character, swap two next to each other) from `a` to
// `b`, letter case ignored.
std::size_t editDistance(std::string_view a, std::string_view b) {
    // Folds ASCII letters only; the comparison is by bytes, so a character of several bytes can
    // count as several edits.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto same = [&](std::size_t i, std::size_t j) { return lower(a[i]) == lower(b[j]); };
    // The rows for a's first i - 2, i - 1 and i characters.
    std::vector<std::size_t> twoBack(b.size() + 1);
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    // The row for none of a's characters: reaching b's first j takes j inserts.
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // current[j] is the cost of turning a's first i characters into b's first j. It is the
            // least of a replacement (free when the letters match), a deletion (the row above) and
            // an insertion (the cell to the left).
            const std::size_t replace = previous[j - 1] + (same(i - 1, j - 1) ? 0 : 1);
            current[j] = std::min({replace, previous[j] + 1, current[j - 1] + 1});
            // Two neighbours swapped cost one edit on top of the state before both. For `tpye` and
            // `type` at i = 3, j = 3, the letters match crosswise and twoBack[1] is 0, so the cell
            // becomes 1 instead of 2.
            if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1))
                current[j] = std::min(current[j], twoBack[j - 2] + 1);
        }
        // Rotates the three rows without copying: row i - 1 becomes twoBack, row i becomes
        // previous, and the oldest is reused as current, to be overwritten in the next round.
        std::swap(twoBack, previous);
        std::swap(previous, current);
    }
    // The last swap has put the finished row here; for an empty `a` it is still the starting row.
    return previous[b.size()];
}

}  // namespace

std::string nearestName(std::string_view typed, const std::vector<std::string>& names) {
    // A slip of a few letters, not another word: at most a third of the name, and 3.
    const std::size_t allowed = std::clamp<std::size_t>(typed.size() / 3, 1, 3);
    std::string nearest;
    // One above the limit, so that the strict comparison below accepts a distance equal to it. A
    // later name must be nearer to replace an earlier one; with none near enough the result is "".
    std::size_t best = allowed + 1;
    for (const auto& candidate : names) {
        const std::size_t distance = editDistance(typed, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

namespace {

constexpr int helpColumn = 26;  // where the list's summaries start
constexpr const char* helpClosing =
    "ID names a view as the dump shows it, or LIST/ROW/ID a view in a row of a table or\n"
    "collection. help COMMAND explains one.\n";
// What the keys do at the terminal (the line editor's and the display's bindings).
struct KeyEntry {
    const char* keys;
    const char* summary;
};
constexpr KeyEntry helpKeys[] = {
    {"Page Up, Page Down", "page a screen taller than the terminal"},
    {"Tab", "complete a command, ID or file name; twice: list them"},
    {"Up, Down", "the lines run before, secrets and slips left out"},
    {"Ctrl-L", "draw the screen again whole"},
    {"Ctrl-C", "drop the typed line; on an empty one, end a wait or end the program"},
    {"Ctrl-D", "on an empty line, end the program as quit does"},
    {"Ctrl-Z", "suspend the program (the shell's fg brings it back)"},
};
constexpr const char* helpHidden =
    "type ID with no text asks for the field's text on a prompt of its own, hidden for a\n"
    "secure field (a password): what is typed there is not shown and stays out of the\n"
    "history; Ctrl-C cancels it.\n";
constexpr const char* helpBail =
    "Started as member-app --bail, piped input stops at the first command that fails, with\n"
    "status 1.\n";

}  // namespace

std::string filledLines(std::string_view text, std::size_t columns, const std::string& first,
                        const std::string& indent) {
    // Fills lines greedily. `first` opens the first line and `indent` the ones after a break;
    // neither counts as a word, so the first word of a line is placed whatever its width, and one
    // wider than `columns` stands unbroken.
    std::string out;
    std::string line = first;
    bool empty = true;
    for (std::string_view rest = text;;) {
        const auto start = rest.find_first_not_of(spaces);
        if (start == std::string_view::npos) break;
        const std::string_view gap = rest.substr(0, start);
        rest.remove_prefix(start);
        const std::string_view word = rest.substr(0, rest.find_first_of(spaces));
        rest.remove_prefix(word.size());
        // The gap counts too: at 20 columns, a line of 15, a space and a word of 5 make 21 and
        // break, while a word of 4 just fits. Screen columns are compared, not bytes.
        if (!empty && columnCount(line) + columnCount(gap) + columnCount(word) > columns) {
            out += line + "\n";
            line = indent;
            empty = true;
        }
        // Gaps inside a line are kept as written; at a break, or before the first word, the gap is
        // dropped.
        if (!empty) line += gap;
        line += word;
        empty = false;
    }
    // Ends the line still being filled. A text without words thus gives `first` and a line end.
    return out + line + "\n";
}

namespace {

// Text written with line breaks, refilled to `columns`: a line starting with "example:"
// stands alone; the other lines in a row make one paragraph.
std::string refilled(std::string_view text, std::size_t columns) {
    std::string out;
    std::string paragraph;
    // Writes out the paragraph gathered so far. It has to run before each example line, or the
    // example would come ahead of the text above it, and once more after the loop for the last
    // paragraph.
    auto flush = [&] {
        if (!paragraph.empty()) out += filledLines(paragraph, columns);
        paragraph.clear();
    };
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.starts_with("example:")) {
            flush();
            out += filledLines(line, columns, "", "  ");
            continue;
        }
        // The line break between two lines becomes a space. An empty line does not end a
        // paragraph.
        if (!paragraph.empty()) paragraph += ' ';
        paragraph += line;
    }
    flush();
    return out;
}

}  // namespace

std::string ScreenCommand::help(std::string_view verb, int columns) {
    // Clamped before the cast, so a zero or negative `columns` cannot turn into a huge width;
    // narrower terminals are filled as if they had 20 columns. `columns` itself still tells below
    // whether the size is known: at 0 or less the texts keep their own line breaks.
    const auto width = static_cast<std::size_t>(std::max(columns, 20));
    // An empty or unknown name falls through to the whole list.
    if (const VerbEntry* entry = verbNamed(verb)) {
        const std::string usage = std::string("usage: ") + entry->usage + "\n";
        if (columns <= 0) return usage + entry->detail + "\n";
        return usage + refilled(entry->detail, width);
    }
    // An entry a line: its name, then its summary from helpColumn on (below the name when the
    // terminal is too narrow for two columns).
    auto listed = [&](const std::string& name, const char* summary) {
        std::string line = "  " + name;
        // Pads to the summary column, with two spaces at least after the name. A name of up to 22
        // characters fits (2 + 22 + 2 = 26); a longer one makes the line longer than helpColumn,
        // which the test below notices.
        line.resize(std::max<std::size_t>(line.size() + 2, helpColumn), ' ');
        if (columns <= 0) return line + summary + "\n";
        // Two columns need 20 left for the summary, so a width of 46 or more. Later lines of the
        // summary are indented to the same column.
        if (width >= helpColumn + 20 && line.size() == helpColumn)
            return filledLines(summary, width, line, std::string(helpColumn, ' '));
        return "  " + name + "\n" + filledLines(summary, width, "      ", "      ");
    };
    std::string text = "commands:\n";
    for (const auto& entry : verbs) text += listed(entry.usage, entry.summary);
    if (columns <= 0) return text + helpClosing + helpBail;
    // At a terminal: its keys, and its hidden prompt; --bail is for piped input only.
    text += refilled(helpClosing, width) + "keys:\n";
    // The keys go through the same layout as the commands, so their summaries line up with those
    // above.
    for (const auto& key : helpKeys) text += listed(key.keys, key.summary);
    return text + refilled(helpHidden, width);
}

}  // namespace platform
