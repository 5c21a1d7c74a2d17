/*
 * Converts bytes to Base64 text and back, holding no state beyond constant tables. Encoding builds
 * one unbroken string first and only then, if asked, copies it into separated lines. Decoding runs
 * in the opposite order: line breaks are dropped and characters checked, then length and padding
 * are judged on what remains, and only then are bits unpacked. Each later step relies on the
 * earlier checks.
 */
#include "platform/foundation/Base64.h"

#include <array>
#include <cstdint>

namespace platform::base64 {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 64;
constexpr int kInvalid = -1;

constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    // Zero is the value of 'A', so unused entries need a marker of their own.
    for (auto& entry : table) entry = kInvalid;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return table;
}

constexpr std::array<int, 256> kDecodeTable = makeDecodeTable();

std::string encodeUnbroken(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Without the unsigned casts, a byte of 0x80 or more could be negative and spill ones over
        // its neighbours' bits.
        const std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16 |
                                    static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                    static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(group >> shift) & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return out;
    // One or two bytes remain, with zeros filling the missing low bits: "M" (0x4D) gives 19 and
    // 16, so "TQ==".
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(group >> 18) & 0x3F];
    out += kAlphabet[(group >> 12) & 0x3F];
    out += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    out += '=';
    return out;
}

std::string breakIntoLines(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / kLineLength * 2);
    for (std::size_t start = 0; start < text.size(); start += kLineLength) {
        if (start > 0) out += "\r\n";
        out.append(text, start, kLineLength);
    }
    return out;
}

// The text without its line breaks, or nullopt when it holds anything else outside the
// alphabet and padding.
std::optional<std::string> significantCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r' || c == '\n') continue;
        // '=' passes at any position here; decode checks where it stands.
        if (c != '=' && kDecodeTable[static_cast<unsigned char>(c)] == kInvalid)
            return std::nullopt;
        out += c;
    }
    return out;
}

std::size_t paddingOf(const std::string& text) {
    std::size_t padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    return padding;
}

}  // namespace

std::string encode(std::string_view bytes, Lines lines) {
    std::string text = encodeUnbroken(bytes);
    return lines == Lines::every64 ? breakIntoLines(text) : text;
}

std::optional<std::string> decode(std::string_view text) {
    auto characters = significantCharacters(text);
    // Padding counts towards the length, so "TQ" fails while empty text decodes to an empty
    // string.
    if (!characters || characters->size() % 4 != 0) return std::nullopt;
    const std::size_t padding = paddingOf(*characters);
    const std::size_t dataLength = characters->size() - padding;
    // With no '=' at all, find returns npos, which is never below dataLength. "TQ==TQ==" fails:
    // its first '=' is at 2, before dataLength 6.
    if (padding > 2 || characters->find('=') < dataLength) return std::nullopt;

    std::string out;
    out.reserve(dataLength * 3 / 4);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (std::size_t i = 0; i < dataLength; ++i) {
        // The lookup cannot give kInvalid, as '=' and foreign characters are excluded by now.
        // Older bits shift out at the top harmlessly, since at most 7 are still pending.
        bits = bits << 6 | static_cast<std::uint32_t>(
                               kDecodeTable[static_cast<unsigned char>((*characters)[i])]);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return out;
}

}  // namespace platform::base64
