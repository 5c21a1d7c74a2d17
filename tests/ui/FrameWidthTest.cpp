// The room texts take at a terminal, and the frame that fits it: wide characters, combining
// marks, the prompt's line and a long list of completions.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/display/Pager.h"
#include "platform/display/Quoting.h"

namespace {

using platform::columnCount;
using platform::Pager;
using platform::rowCount;

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

constexpr std::string_view ideograph = "\xe6\xbc\xa2";     // U+6F22
constexpr std::string_view accented = "e\xcc\x81";         // e, U+0301 combining acute
constexpr std::string_view precomposed = "\xc3\xa9";       // U+00E9
constexpr std::string_view grinning = "\xf0\x9f\x98\x80";  // U+1F600
constexpr std::string_view fullwidthA = "\xef\xbc\xa1";    // U+FF21

// The test process runs in the C locale, as a system with none set up: the counts are UTF-8's.
TEST(FrameWidthTest, ColumnsCountWideCharactersTwiceAndCombiningMarksNotAtAll) {
    struct Case {
        std::string text;
        std::size_t columns;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 3},
        {std::string(precomposed), 1},
        {std::string(accented), 1},
        {repeated(ideograph, 3), 6},
        {std::string(grinning), 2},
        {std::string(fullwidthA), 2},
        {"x" + std::string(ideograph) + std::string(accented) + "y", 5},
        {"\xff", 1},  // not UTF-8: one column, as the dump shows it escaped
    };
    for (const auto& c : cases) EXPECT_EQ(columnCount(c.text), c.columns) << c.text;
}

TEST(FrameWidthTest, RowsWrapWhereTheNextCharacterNoLongerFits) {
    struct Case {
        std::string line;
        int columns;
        int rows;
    };
    const std::vector<Case> cases = {
        {"", 80, 1},
        {std::string(80, 'x'), 80, 1},
        {std::string(81, 'x'), 80, 2},
        {repeated(ideograph, 40), 80, 1},
        {repeated(ideograph, 41), 80, 2},
        // 80 columns at 79: 39 a row, the fortieth moves whole to the next.
        {repeated(ideograph, 40), 79, 2},
        {"x" + repeated(ideograph, 40), 80, 2},
        {repeated(accented, 80), 80, 1},
        {"field textFieldAmount \"" + repeated(ideograph, 80) + "\"", 80, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowCount(c.line, c.columns), c.rows) << c.line << " at " << c.columns;
}

// A line of wide characters takes the rows of its columns: the window leaves them room.
TEST(FrameWidthTest, AWindowHoldsTheRowsWideCharactersTake) {
    Pager pager;
    const std::string wide = repeated(ideograph, 15) + "\n";  // 30 columns: two rows at 20
    const std::string screen = "top\n" + wide + "line 1\nline 2\nline 3\n";
    // Four rows: the status line and the prompt take one each: two rows left.
    EXPECT_EQ(pager.frame(screen, "", 4, 20), "top\n-- lines 1-1 of 5 --\n");
    pager.page(1);
    EXPECT_EQ(pager.frame(screen, "", 4, 20), wide + "-- lines 2-2 of 5 --\n");
    // Combining marks take no room: it all fits.
    const std::string marks = "top\n" + repeated(accented, 20) + "\n";
    EXPECT_EQ(pager.frame(marks, "error: x\n", 4, 20), marks + "error: x\n");
}

TEST(FrameWidthTest, ItemsAreListedInColumnsByTheColumnsTheyTake) {
    const std::vector<std::string> items = {repeated(ideograph, 3), "ab", "cd"};
    // Eight columns a column (six and two spaces): the narrow items are padded to it.
    EXPECT_EQ(Pager::inColumns(items, 24), repeated(ideograph, 3) + "  ab      cd\n");
}

// The prompt's line takes the rows it wraps to, the cursor's place after it included; the
// window gives them up.
TEST(FrameWidthTest, ThePromptsLineTakesTheRowsItWrapsTo) {
    EXPECT_EQ(Pager::promptRows("", 80), 1);
    EXPECT_EQ(Pager::promptRows("> ", 80), 1);
    EXPECT_EQ(Pager::promptRows("> " + std::string(77, 'x'), 80), 1);
    EXPECT_EQ(Pager::promptRows("> " + std::string(78, 'x'), 80), 2);  // the cursor wraps
    EXPECT_EQ(Pager::promptRows("> " + repeated(ideograph, 40), 80), 2);
    EXPECT_EQ(Pager::promptRows("> " + repeated(ideograph, 40), 0), 1);  // a size not known

    Pager pager;
    std::string screen;
    for (int i = 1; i <= 10; ++i) screen += "line " + std::to_string(i) + "\n";
    pager.setPromptLine("> " + std::string(30, 'x'));
    // Eight rows at 20 columns: the prompt's line takes two, the status line one.
    EXPECT_EQ(pager.frame(screen, "", 8, 20),
              "line 1\nline 2\nline 3\nline 4\nline 5\nlines 1-5 of 10\n");
    pager.setPromptLine("> ");
    EXPECT_EQ(pager.frame(screen, "", 8, 20),
              "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\nlines 1-6 of 10\n");
    // It all fits, prompt included.
    pager.setPromptLine("> " + std::string(30, 'x'));
    EXPECT_EQ(pager.frame("a\nb\n", "", 4, 20), "a\nb\n");
    // One line more does not: the window keeps a line.
    EXPECT_EQ(pager.frame("a\nb\nc\n", "", 4, 20), "a\n-- lines 1-1 of 3 --\n");
}

// A short list of completions stays beneath the window; one that would leave the window no
// line is paged after the screen, from its first line.
TEST(FrameWidthTest, AListingTooTallToStayBeneathIsPagedFromItsFirstLine) {
    std::string screen;
    for (int i = 1; i <= 6; ++i) screen += "screen " + std::to_string(i) + "\n";
    std::string listing;
    for (int i = 1; i <= 8; ++i) listing += "item " + std::to_string(i) + "\n";
    Pager pager;
    pager.toListing();
    EXPECT_EQ(pager.frame(screen, "", "", "item 1\nitem 2\n", 6, 80),
              "screen 1\nscreen 2\n-- lines 1-2 of 6, more below (Page Up, Page Down) "
              "--\nitem 1\nitem 2\n");
    pager.toListing();
    EXPECT_EQ(pager.frame(screen, "", "error: x\n", listing, 6, 80),
              "item 1\nitem 2\nitem 3\n-- lines 7-9 of 14, more below (Page Up, Page Down) "
              "--\nerror: x\n");
    pager.page(1);
    EXPECT_EQ(pager.frame(screen, "", "error: x\n", listing, 6, 80),
              "item 4\nitem 5\nitem 6\n-- lines 10-12 of 14, more below (Page Up, Page Down) "
              "--\nerror: x\n");
    pager.page(-2);
    EXPECT_EQ(pager.frame(screen, "", "error: x\n", listing, 6, 80),
              "screen 4\nscreen 5\nscreen 6\n-- lines 4-6 of 14, more below (Page Up, Page "
              "Down) --\nerror: x\n");
    // A new command's screen: from its top, without the listing.
    pager.toTop();
    EXPECT_EQ(pager.frame(screen, "", "", "", 6, 80),
              "screen 1\nscreen 2\nscreen 3\nscreen 4\n-- lines 1-4 of 6, more below (Page Up, "
              "Page Down) --\n");
}

// A reply that changes the screen while the member reads help's text or pages a listing moves
// neither: the window stays on the same line of the text or the listing, however many lines
// the screen above it gained or lost. A place on the screen itself stays where it was.
TEST(FrameWidthTest, TheTextToReadAndAListingKeepTheirPlaceWhileTheScreenChanges) {
    auto numbered = [](const char* word, int count) {
        std::string text;
        for (int i = 1; i <= count; ++i) text += std::string(word) + " " + std::to_string(i) + "\n";
        return text;
    };
    const std::string shortScreen = numbered("screen", 2);
    const std::string tallScreen = numbered("screen", 9);
    const std::string listing = numbered("item", 8);
    Pager pager;
    pager.toListing();
    EXPECT_EQ(pager.frame(shortScreen, "", "", listing, 6, 80),
              "item 1\nitem 2\nitem 3\nitem 4\n-- lines 3-6 of 10, more below (Page Up, Page "
              "Down) --\n");
    EXPECT_EQ(pager.frame(tallScreen, "", "", listing, 6, 80),
              "item 1\nitem 2\nitem 3\nitem 4\n-- lines 10-13 of 17, more below (Page Up, Page "
              "Down) --\n");
    pager.page(1);
    EXPECT_EQ(pager.frame(tallScreen, "", "", listing, 6, 80),
              "item 5\nitem 6\nitem 7\nitem 8\n-- lines 14-17 of 17 (Page Up, Page Down) --\n");
    EXPECT_EQ(pager.frame(shortScreen, "", "", listing, 6, 80),
              "item 5\nitem 6\nitem 7\nitem 8\n-- lines 7-10 of 10 (Page Up, Page Down) --\n");

    const std::string reading = numbered("help", 8);
    pager.toReading();
    EXPECT_EQ(pager.frame(shortScreen, reading, "", 6, 80),
              "help 1\nhelp 2\nhelp 3\nhelp 4\n-- lines 3-6 of 10, more below (Page Up, Page "
              "Down) --\n");
    pager.page(1);
    EXPECT_EQ(pager.frame(tallScreen, reading, "", 6, 80),
              "help 5\nhelp 6\nhelp 7\nhelp 8\n-- lines 14-17 of 17 (Page Up, Page Down) --\n");
    // A terminal tall enough for it all, then short again: still at help's first line.
    pager.toReading();
    EXPECT_EQ(pager.frame(tallScreen, reading, "", 20, 80), tallScreen + reading);
    EXPECT_EQ(pager.frame(tallScreen, reading, "", 6, 80),
              "help 1\nhelp 2\nhelp 3\nhelp 4\n-- lines 10-13 of 17, more below (Page Up, Page "
              "Down) --\n");
    // Help shorter than the window ends the last window: it stays whole in sight.
    pager.toReading();
    EXPECT_EQ(pager.frame(tallScreen, "help 1\nhelp 2\n", "", 6, 80),
              "screen 8\nscreen 9\nhelp 1\nhelp 2\n-- lines 8-11 of 11 (Page Up, Page Down) --\n");
    EXPECT_EQ(pager.frame(numbered("screen", 12), "help 1\nhelp 2\n", "", 6, 80),
              "screen 11\nscreen 12\nhelp 1\nhelp 2\n-- lines 11-14 of 14 (Page Up, Page Down) "
              "--\n");

    // Paged up from the listing onto the screen: that place on the screen stays.
    pager.toListing();
    EXPECT_EQ(pager.frame(tallScreen, "", "", listing, 6, 80),
              "item 1\nitem 2\nitem 3\nitem 4\n-- lines 10-13 of 17, more below (Page Up, Page "
              "Down) --\n");
    pager.page(-1);
    EXPECT_EQ(pager.frame(tallScreen, "", "", listing, 6, 80),
              "screen 6\nscreen 7\nscreen 8\nscreen 9\n-- lines 6-9 of 17, more below (Page Up, "
              "Page Down) --\n");
    EXPECT_EQ(pager.frame(numbered("screen", 12), "", "", listing, 6, 80),
              "screen 6\nscreen 7\nscreen 8\nscreen 9\n-- lines 6-9 of 20, more below (Page Up, "
              "Page Down) --\n");
    // A taller terminal puts the listing beneath the window; a shorter one pages it again,
    // from where it was.
    const std::string longScreen = numbered("screen", 30);
    pager.toListing();
    pager.page(1);
    EXPECT_EQ(pager.frame(tallScreen, "", "", listing, 6, 80),
              "item 5\nitem 6\nitem 7\nitem 8\n-- lines 14-17 of 17 (Page Up, Page Down) --\n");
    EXPECT_EQ(pager.frame(longScreen, "", "", listing, 20, 80),
              numbered("screen", 30).substr(numbered("screen", 20).size()) +
                  "-- lines 21-30 of 30 (Page Up, Page Down) --\n" + listing);
    EXPECT_EQ(pager.frame(tallScreen, "", "", listing, 6, 80),
              "item 5\nitem 6\nitem 7\nitem 8\n-- lines 14-17 of 17 (Page Up, Page Down) --\n");

    pager.toTop();
    pager.page(1);
    EXPECT_EQ(pager.frame(tallScreen, "", "", 6, 80),
              "screen 5\nscreen 6\nscreen 7\nscreen 8\n-- lines 5-8 of 9, more below (Page Up, "
              "Page Down) --\n");
    EXPECT_EQ(pager.frame(numbered("screen", 12), "", "", 6, 80),
              "screen 5\nscreen 6\nscreen 7\nscreen 8\n-- lines 5-8 of 12, more below (Page Up, "
              "Page Down) --\n");
}

}  // namespace
