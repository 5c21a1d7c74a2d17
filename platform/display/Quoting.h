#pragma once

#include <locale.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Texts as the display prints and reads them: in double quotes, with \n, \" and \\ escaped.
// Other control characters are escaped too (\r, \t, \xHH), so that a text from the service
// can neither break a dump line nor move the terminal's cursor; so are bytes that are not
// UTF-8 (\xHH), and the C1 controls and bidirectional marks, embeddings, overrides and
// isolates (\u{202E}), which would reorder or hide the text around them.
std::string quoteText(std::string_view text);

// The inverse of quoteText for a whole argument ("..." with nothing after the closing
// quote; \u{H..} reads as that code point in UTF-8); nullopt when it is not one.
std::optional<std::string> unquoteText(std::string_view quoted);

// A command argument that may be quoted: quoted ones are unquoted, others taken as they stand.
// nullopt for a malformed quoted argument.
std::optional<std::string> argumentText(std::string_view argument);

// Appends a code point in UTF-8.
void appendUtf8CodePoint(std::string& out, char32_t c);

// The characters (UTF-8 code points) of a text.
std::size_t characterCount(std::string_view text);

// A UTF-8 character type (LC_CTYPE) for the process's life, whatever locale the environment
// names; null when none is installed. The line editor edits in it, and the widths below come
// from it, so that both count a character alike.
locale_t utf8CharacterType();

// The columns a text takes at a terminal: two for a wide character (CJK, a wide emoji), none
// for a combining mark, one for the others (and for a byte that is not UTF-8). One per
// character when no UTF-8 character type is installed.
std::size_t columnCount(std::string_view text);

// The rows a line takes at a terminal `columns` wide (one when the width is not known): a wide
// character that no longer fits on a row starts the next one, as terminals wrap it.
int rowCount(std::string_view line, int columns);
// The same rows' texts, in turn.
std::vector<std::string_view> wrappedRows(std::string_view line, int columns);

// What a secure field shows: one '*' per character.
std::string maskText(std::string_view text);

}  // namespace platform
