/*
 * Turns text into a double-quoted, escaped form for the terminal, reads that form back, and
 * measures the characters, columns and rows a text takes. One strict UTF-8 decoder serves both
 * sides: quoteText uses it to tell what must be escaped, the width code to step from character to
 * character. Column counts, row counts and wrapped rows come from the same walk over character
 * widths, so they agree with each other. The only lasting state is the UTF-8 locale, looked up on
 * first use and kept; the walk switches the calling thread to it and back.
 */
#include "platform/display/Quoting.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace platform {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point;
// 0 when the first byte does not start one (a stray, overlong or surrogate sequence, or one
// cut short).
std::size_t utf8SequenceAt(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Read before any size check, so `text` must not be empty; the callers pass what is left from
    // an index below the size.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop reads on, so a sequence cut off by the end of the text is refused
    // without reading past it.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below 0x800 (overlong);
    // ED A0 80 to 0xD800 (a surrogate); F4 90 80 80 to 0x110000 (past the last code point).
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    codePoint = value;
    return length;
}

// Characters a terminal would act on or that reorder or hide the text around them: the C1
// controls and the bidirectional marks, embeddings, overrides and isolates.
bool hiddenOrControlCharacter(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string quoteText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Plain char may be signed; the range tests below and the two hex digits of %02x need the
        // value from 0 to 255.
        const auto byte = static_cast<unsigned char>(c);
        // `continue` inside the switch goes on with the loop over the text, so a character escaped
        // here skips everything below.
        switch (c) {
            case '\n':
                out += "\\n";
                continue;
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        char escape[12];
        if (byte < 0x20 || byte == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
            continue;
        }
        if (byte < 0x80) {
            out += c;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = utf8SequenceAt(text.substr(i), codePoint);
        // One byte is escaped and decoding starts again at the next, so E2 82 followed by `A`
        // gives \xe2\x82A: the broken start does not swallow the letter.
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else if (hiddenOrControlCharacter(codePoint)) {
            std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(codePoint));
            out += escape;
            // The loop's own ++i takes the last byte of the sequence.
            i += length - 1;
        } else {
            out.append(text.substr(i, length));
            i += length - 1;
        }
    }
    out += '"';
    return out;
}

// The range is not checked here; unquoteText refuses surrogates and values above 0x10FFFF before
// it calls. 0x20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8CodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> unquoteText(std::string_view quoted) {
    // The size test also turns down a lone quote, which would otherwise pass as both the opening
    // and the closing one.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
    std::string out;
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"') return std::nullopt;  // an unescaped quote inside
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == body.size()) return std::nullopt;  // the closing quote was escaped
        switch (body[i]) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'u': {
                // \u{H..}: one code point, written as UTF-8.
                const auto close = body.find('}', i);
                if (i + 1 >= body.size() || body[i + 1] != '{' || close == std::string_view::npos ||
                    close == i + 2 || close > i + 8)
                    return std::nullopt;
                char32_t value = 0;
                for (std::size_t d = i + 2; d < close; ++d) {
                    const int digit = hexDigit(body[d]);
                    if (digit < 0) return std::nullopt;
                    value = value * 16 + static_cast<char32_t>(digit);
                }
                if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
                appendUtf8CodePoint(out, value);
                // Left on the closing brace; the loop's ++i steps past it.
                i = close;
                break;
            }
            case 'x': {
                if (i + 2 >= body.size()) return std::nullopt;
                const int high = hexDigit(body[i + 1]);
                const int low = hexDigit(body[i + 2]);
                if (high < 0 || low < 0) return std::nullopt;
                // A raw byte, not a code point: this is how bytes that quoteText escaped as
                // invalid UTF-8 come back unchanged.
                out += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::optional<std::string> argumentText(std::string_view argument) {
    // Only a quote at the very start makes the argument a quoted one: a"b is taken as it stands,
    // and an empty argument gives an empty text.
    if (!argument.empty() && argument.front() == '"') return unquoteText(argument);
    return std::string(argument);
}

std::size_t characterCount(std::string_view text) {
    // Continuation bytes (10xxxxxx) belong to the character before them.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

locale_t utf8CharacterType() {
    // Set once, on the first call, to the first of the names that is installed; the handle is not
    // freed, so callers may keep it.
    static const locale_t utf8 = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (locale_t type = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr)))
                return type;
        return static_cast<locale_t>(nullptr);
    }();
    return utf8;
}

namespace {

// The columns each character of `text` takes, in turn, given to `take` with the character's
// place in `text`. The width table is the UTF-8 character type's, taken for this thread during
// the count alone.
template <typename Take>
void forEachWidth(std::string_view text, Take take) {
    const locale_t utf8 = utf8CharacterType();
    // wcwidth answers by the calling thread's locale, hence the switch before the walk and the
    // return to `before` after it.
    const locale_t before = utf8 ? ::uselocale(utf8) : static_cast<locale_t>(nullptr);
    for (std::size_t i = 0; i < text.size();) {
        char32_t codePoint = 0;
        const std::size_t at = i;
        const std::size_t length = utf8SequenceAt(text.substr(i), codePoint);
        if (length == 0) {
            take(1, at);
            ++i;
            continue;
        }
        i += length;
        // Unknown to the table (-1): one column, as terminals show it.
        const int width = utf8 ? ::wcwidth(static_cast<wchar_t>(codePoint)) : 1;
        take(width < 0 ? 1 : width, at);
    }
    if (utf8) ::uselocale(before);
}

}  // namespace

std::size_t columnCount(std::string_view text) {
    std::size_t columns = 0;
    forEachWidth(text, [&](int width, std::size_t) { columns += static_cast<std::size_t>(width); });
    return columns;
}

namespace {

// Where the rows of a line at a terminal `columns` wide begin after its first, given to `take`
// in turn (none when the width is not known).
template <typename Take>
void forEachRowStart(std::string_view line, int columns, Take take) {
    if (columns <= 0) return;
    int used = 0;
    forEachWidth(line, [&](int width, std::size_t at) {
        // At 5 columns, three wide characters use 2, then 4, and the third (4 + 2 > 5) starts a
        // row. A combining mark adds 0 and so stays on a full row. `used > 0` keeps a character
        // wider than the terminal from leaving an empty row before it.
        if (used > 0 && used + width > columns) {
            take(at);
            used = 0;
        }
        used += width;
    });
}

}  // namespace

int rowCount(std::string_view line, int columns) {
    // The first row is not reported by the walk, so an empty line counts as one row.
    int rows = 1;
    forEachRowStart(line, columns, [&](std::size_t) { ++rows; });
    return rows;
}

std::vector<std::string_view> wrappedRows(std::string_view line, int columns) {
    std::vector<std::string_view> rows;
    std::size_t start = 0;
    forEachRowStart(line, columns, [&](std::size_t at) {
        // The rows are views into `line`, whose text must outlive them.
        rows.push_back(line.substr(start, at - start));
        start = at;
    });
    // The last row has no row start after it to close it; added here, it makes as many rows as
    // rowCount tells, one empty row for an empty line included.
    rows.push_back(line.substr(start));
    return rows;
}

std::string maskText(std::string_view text) {
    return std::string(characterCount(text), '*');
}

}  // namespace platform
