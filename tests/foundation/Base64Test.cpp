/*
 * Checks base64 encoding and decoding against fixed vectors, generated bytes and malformed text.
 * The parameterized suite runs each vector both ways, while the plain cases build their input with
 * allBytes and mostly compare the encoder's line-breaking mode with its unbroken output. Decoding
 * yields an optional, so a refusal is distinct from an empty result.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Base64.h"

namespace base64 = platform::base64;

namespace {

struct Vector {
    std::string bytes;
    std::string text;
};

class Base64VectorTest : public ::testing::TestWithParam<Vector> {};

TEST_P(Base64VectorTest, EncodesAndDecodesTheStandardVectors) {
    EXPECT_EQ(base64::encode(GetParam().bytes), GetParam().text);
    // The empty vector needs an engaged optional holding an empty string; nullopt would fail here.
    EXPECT_EQ(base64::decode(GetParam().text), GetParam().bytes);
}

// The explicit length keeps the leading NUL, which would otherwise end the literal. 00 FF FE
// splits into the sextets 0, 15, 63, 62, giving "AP/+"; FB EF BE gives 62 four times. Together
// they reach both non-alphanumeric digits.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64VectorTest,
                         ::testing::Values(Vector{"", ""}, Vector{"f", "Zg=="},
                                           Vector{"fo", "Zm8="}, Vector{"foo", "Zm9v"},
                                           Vector{"foob", "Zm9vYg=="}, Vector{"fooba", "Zm9vYmE="},
                                           Vector{"foobar", "Zm9vYmFy"},
                                           Vector{std::string("\0\xFF\xFE", 3), "AP/+"},
                                           Vector{"\xFB\xEF\xBE", "++++"}));

// A repeatable pattern: 0, 7, 14 and so on, wrapping at i = 37 (259 % 256 = 3). As 7 is odd, no
// value recurs within 256 bytes, so misplaced bytes show.
std::string allBytes(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(i * 7 % 256);
    return bytes;
}

TEST(Base64Test, LinesOf64CharactersSeparatedByCrLf) {
    const std::string bytes = allBytes(100);  // 136 characters: 64 + 64 + 8
    const std::string unbroken = base64::encode(bytes);
    // Fatal, because substr(128) below throws on a shorter string.
    ASSERT_EQ(unbroken.size(), 136u);
    const std::string lines = base64::encode(bytes, base64::Lines::every64);
    EXPECT_EQ(lines, unbroken.substr(0, 64) + "\r\n" + unbroken.substr(64, 64) + "\r\n" +
                         unbroken.substr(128));
    EXPECT_EQ(base64::decode(lines), bytes);
}

TEST(Base64Test, NoLineBreakAfterAnExactlyFullLastLine) {
    const std::string bytes = allBytes(96);  // exactly two lines of 64
    const std::string lines = base64::encode(bytes, base64::Lines::every64);
    EXPECT_EQ(lines.size(), 64u + 2u + 64u);
    EXPECT_EQ(lines.substr(64, 2), "\r\n");
    EXPECT_NE(lines.back(), '\n');
    // 48 bytes make exactly 64 characters, one full line, so no separator is due.
    EXPECT_EQ(base64::encode(allBytes(48), base64::Lines::every64).find('\r'), std::string::npos);
}

TEST(Base64Test, RoundTripsEveryLength) {
    // Covers every remainder modulo 3, hence each padding form, and up to 268 characters, which is
    // five lines.
    for (std::size_t length = 0; length < 200; ++length) {
        const std::string bytes = allBytes(length);
        EXPECT_EQ(base64::decode(base64::encode(bytes)), bytes) << length;
        EXPECT_EQ(base64::decode(base64::encode(bytes, base64::Lines::every64)), bytes) << length;
    }
}

TEST(Base64Test, RejectsMalformedText) {
    // Missing, excess and misplaced padding, a stray character, a space and the URL-safe digits:
    // unlike the CR LF between lines, none of these is skipped.
    for (const char* text :
         {"Zg", "Zg=", "Zm9", "Z===", "Zg==Zg==", "Zm=v", "Zm9v!", "Zm 9v", "Zm9v-_", "=Zm9"}) {
        EXPECT_EQ(base64::decode(text), std::nullopt) << text;
    }
}

}  // namespace
