// The tests' terminal screen: what a person sees after a program's bytes, read back as lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TerminalScreen.h"

namespace {

struct ScreenCase {
    const char* name;
    int rows;
    int columns;
    std::string bytes;
    std::vector<std::string> lines;
    std::string toCursor;  // the cursor's line up to the cursor
    // Counts terminal rows, not lines: on 10 columns "0123456789abc" takes two rows and the prompt
    // a third, giving 3 for two lines. Rows scrolled off the top still count, so five short lines
    // on a 3-row screen give 5, until a clear starts the count again.
    int rowsUsed;
};

TEST(TerminalScreenTest, BytesReadBackAsThePersonSeesThem) {
    const std::string ideograph = "\xe6\xbc\xa2";  // two columns
    // In the case of the wrapped row written again, "0123456789" and "abc" start as one line over
    // two rows. Writing "xy" and erasing the rest of the first row ends the wrap, so "abc" reads
    // back as a line of its own.
    const std::vector<ScreenCase> cases = {
        {"drawn whole",
         5,
         10,
         "\x1b[H\x1b[2Jscreen A\r\nlabel x\r\n> ",
         {"screen A", "label x", "> "},
         "> ",
         3},
        {"a line wrapped at the margin is one",
         5,
         10,
         "0123456789abc\r\n> ",
         {"0123456789abc", "> "},
         "> ",
         3},
        {"a row filled to the margin, then a new line",
         5,
         10,
         "0123456789\r\nabc",
         {"0123456789", "abc"},
         "abc",
         2},
        {"a wrapped row written again shorter",
         5,
         10,
         "0123456789abc\x1b[1;1Hxy\x1b[K\r\n",
         {"xy", "abc"},
         "",
         2},
        {"a wide character that does not fit wraps whole",
         5,
         10,
         "012345678" + ideograph + "\r\n",
         {"012345678" + ideograph, ""},
         "",
         3},
        {"spaces typed before the cursor are kept", 5, 10, "> a  ", {"> a  "}, "> a  ", 1},
        {"the cursor moved back over the typed line",
         5,
         10,
         "> abc\x1b[D\x1b[D",
         {"> abc"},
         "> a",
         1},
        {"a line wrapped on the last row scrolls",
         2,
         10,
         "top\r\n0123456789ab",
         {"0123456789ab"},
         "0123456789ab",
         3},
        {"rows pushed off the top count until the screen is cleared",
         3,
         10,
         "a\r\nb\r\nc\r\nd\r\ne",
         {"c", "d", "e"},
         "e",
         5},
        {"the screen cleared", 3, 10, "a\r\nb\r\nc\r\nd\x1b[H\x1b[2Jx", {"x"}, "x", 1},
        {"left for the normal screen", 3, 10, "\x1b[?1049hframe\x1b[?1049l", {""}, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::TerminalScreen screen(c.rows, c.columns);
        screen.feed(c.bytes);
        EXPECT_EQ(screen.lines(), c.lines);
        EXPECT_EQ(screen.lineToCursor(), c.toCursor);
        EXPECT_EQ(screen.rowsUsed(), c.rowsUsed);
    }
}

TEST(TerminalScreenTest, ErasuresMarkWhereFramesBeganAndWhatTheyLeft) {
    support::TerminalScreen screen(5, 20);
    EXPECT_FALSE(screen.lastErasure());
    const std::string first = "\x1b[?1049h\x1b[H\x1b[2Jone\r\n> ";
    screen.feed(first);
    EXPECT_TRUE(screen.alternate());
    // The erasure is reported as the count of bytes fed up to the end of its sequence. The three
    // sequences take 8, 3 and 4 bytes, so this is 15 of the 22 bytes in first.
    EXPECT_EQ(screen.lastErasure(), first.find("2J") + 2);
    // The second frame rewrites its first row, then erases below itself for the prompt.
    screen.feed("\x1b[1;1Htwo\x1b[2;1H\x1b[J> ");
    // The two bytes after the erasing sequence are the prompt "> ".
    EXPECT_EQ(screen.lastErasure(), screen.fed() - 2);
    EXPECT_EQ(screen.text(), "two\r\n> ");
    // The first frame as the second began, then what shows now.
    EXPECT_EQ(screen.seenSince(first.size()), "one\r\n> \r\ntwo\r\n> ");
    const std::string all = screen.seenSince(0);
    EXPECT_LT(all.find("one"), all.find("two")) << all;
}

}  // namespace
