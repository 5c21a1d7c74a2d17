#pragma once

#include <optional>
#include <string>
#include <string_view>

// The e-mail form the reminders and registration accept: one or more of the ASCII letters,
// digits and "._%+-", then "@", then one or more of the ASCII letters, digits and ".-",
// then a dot and 2 to 64 ASCII letters, making up the whole text. One pass over the text.
bool isEmailAddress(std::string_view text);

// The check of an e-mail field, as the reminder and registration forms make it: the message
// of the first failure (empty, then not of the form), or nothing when the text passes.
std::optional<std::string> emailFieldProblem(std::string_view text);
