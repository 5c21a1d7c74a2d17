#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of the display's input, parsed:
//   tap ID | type ID TEXT | select ID ROW | scroll ID ROW | segment ID INDEX
//   pick ID COMPONENT ROW | tab INDEX | image PATH | wait SECONDS | show | help [COMMAND]
//   quit
// ID is an identifier on the top screen or LIST/ROW/identifier for a view inside a visible
// cell (`tap sheet/INDEX` chooses an action of an open sheet). TEXT and PATH are the rest of
// the line, or one quoted argument with the dump's escapes.
struct ScreenCommand {
    enum class Verb {
        tap,
        type,
        select,
        scroll,
        segment,
        pick,
        tab,
        image,
        wait,
        show,
        help,
        quit
    };

    Verb verb = Verb::show;
    std::string target;      // the view (tap .. pick), the picture file (image), the command (help)
    std::string text;        // type
    bool textGiven = false;  // type: something followed ID (even an empty quoted text)
    int first = 0;           // ROW, INDEX, COMPONENT, or the tab's INDEX
    int second = 0;          // pick: ROW
    double seconds = 0;      // wait

    // nullopt with an empty `error` for a line that holds no command (blank, or a comment
    // starting with '#'); nullopt with the reason in `error` for a malformed line.
    static std::optional<ScreenCommand> parse(std::string_view line, std::string& error);

    // What `help` prints: the commands with their arguments, one a line; with a command's
    // name, its usage, what it does and an example. Lines end in '\n'. With `columns`, its
    // paragraphs are wrapped to that width (for a terminal); without, as written.
    static std::string help(std::string_view verb = {}, int columns = 0);

    // The commands' names, in the order `help` lists them.
    static std::vector<std::string> names();
    // What the next word of a line names, given the words typed before it (for completion):
    // a command (the first word, and help's), a view (the ID of tap ... pick), a file
    // (image's PATH), or nothing to complete.
    enum class Word { command, view, file, other };
    static Word wordAfter(std::string_view before);
    // The ID a line names when its command acts on a view (tap ... pick), even when the rest
    // of the line is malformed; "" for any other line.
    static std::string viewNamed(std::string_view line);
    // What a line whose first word is no command probably meant, for a person at a terminal:
    // the nearest command name (`did you mean "tap"?`; `type` when it is as near as another),
    // or how the program ends for `exit`; "" for any other line.
    static std::string meant(std::string_view line);
    // The error of a line whose first word is no command, for a person at a terminal: that
    // word is repeated only when it is a slip of a command's name (it may be a password typed
    // on a line of its own); "" for any other line.
    static std::string unknownAtTerminal(std::string_view line);
    // The ID of a line that reads as `type ID` with a slip in its verb (`typ ID`, `tyep ID`,
    // `Type ID`): its first word is no command, and `type` is the one nearest to it; "" for
    // any other line.
    static std::string slippedType(std::string_view line);
};

// The words of `text` filled into lines of at most `columns` screen columns, each line ending
// in '\n', as help and what a command said are shown at a terminal: the first line after
// `first`, the others after `indent`; a wider word has a line of its own; the spaces between
// the words of a line stay as they are.
std::string filledLines(std::string_view text, std::size_t columns, const std::string& first = {},
                        const std::string& indent = {});

// The name among `names` nearest to `typed` (a slip of a few letters, two letters swapped
// counted as one, letter case ignored), the first of those as near, or "" when none is that
// near.
std::string nearestName(std::string_view typed, const std::vector<std::string>& names);

}  // namespace platform
