#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// The characters (UTF-8 code points) of a text: the columns it takes at a terminal.
std::size_t characterCount(std::string_view text);

// What a secure field shows: one '*' per character.
std::string maskText(std::string_view text);

}  // namespace platform
