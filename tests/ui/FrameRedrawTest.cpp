// How a frame reaches the terminal: only the rows that changed are rewritten, and what the
// terminal then shows is what drawing the frame whole shows.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/display/DrawnFrame.h"
#include "platform/display/Pager.h"
#include "tests/support/TerminalScreen.h"

namespace {

using platform::DrawnFrame;
using platform::Pager;

constexpr std::string_view wholeScreen = "\x1b[H\x1b[2J";

// What the terminal receives for what the program writes: its output processing puts a
// carriage return before each line feed.
std::string throughTheTerminal(std::string_view written) {
    std::string bytes;
    for (const char c : written) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

// The lines a terminal shows once `frames` are drawn in turn, each followed by the prompt.
std::vector<std::string> shownAfter(DrawnFrame& drawn, const std::vector<std::string>& frames,
                                    int rows, int columns) {
    support::TerminalScreen screen(rows, columns);
    for (const auto& frame : frames)
        screen.feed(throughTheTerminal(drawn.update(frame, rows, columns) + "> "));
    return screen.lines();
}

struct RedrawCase {
    const char* name;
    std::optional<std::string> before;  // the frame drawn last, if any
    std::string after;
    std::string written;  // what drawing `after` writes
};

constexpr int caseRows = 6;
constexpr int caseColumns = 10;

TEST(FrameRedrawTest, OnlyTheRowsThatChangedAreRewritten) {
    const std::string ideograph = "\xe6\xbc\xa2";  // two columns
    const std::vector<RedrawCase> cases = {
        {"the first frame is drawn whole", std::nullopt, "a\nb\n",
         std::string(wholeScreen) + "a\nb\n"},
        {"a row that changed", "screen S\nt \"0:10\"\n-- help\n", "screen S\nt \"0:09\"\n-- help\n",
         "\x1b[2;1Ht \"0:09\"\x1b[4;1H\x1b[J"},
        {"nothing changed: the prompt's line alone", "a\nb\n", "a\nb\n", "\x1b[3;1H\x1b[J"},
        {"a shorter row clears what it leaves", "x \"long\"\nb\n", "x \"\"\nb\n",
         "\x1b[1;1Hx \"\"\x1b[K\x1b[3;1H\x1b[J"},
        {"a longer row needs nothing cleared", "x \"\"\n", "x \"long\"\n",
         "\x1b[1;1Hx \"long\"\x1b[2;1H\x1b[J"},
        {"rows below the last frame held the prompt's line", "a\n", "a\nb\nc\n",
         "\x1b[2;1Hb\x1b[K\x1b[3;1Hc\x1b[K\x1b[4;1H\x1b[J"},
        {"a shorter frame clears below it", "a\nb\nc\n", "a\n", "\x1b[2;1H\x1b[J"},
        {"a row filled to the last column", "012345678\n", "0123456789\n",
         "\x1b[1;1H0123456789\x1b[2;1H\x1b[J"},
        {"a wrapped line is written whole from its first row", "0123456789abc\nz\n",
         "0123456789abd\nz\n", "\x1b[1;1H0123456789abd\x1b[4;1H\x1b[J"},
        {"a line that comes to wrap moves the lines below it", "0123456789\nz\n",
         "0123456789a\nz\n", "\x1b[1;1H0123456789a\x1b[3;1Hz\x1b[K\x1b[4;1H\x1b[J"},
        {"a wide character that does not fit wraps whole", "abcdefghij\n",
         "012345678" + ideograph + "\n",
         "\x1b[1;1H012345678\x1b[K" + ideograph + "\x1b[K\x1b[3;1H\x1b[J"},
        {"a row that wrapped and now ends its line is erased first", "012345678" + ideograph + "\n",
         "012345678\nz\n", "\x1b[1;1H\x1b[K\x1b[1;1H012345678\x1b[2;1Hz\x1b[K\x1b[3;1H\x1b[J"},
        {"so is the last row of a line that wraps on fewer rows",
         "0123456789abcdefghi" + ideograph + "\n", "0123456789abcdefghi\n",
         "\x1b[2;1H\x1b[K\x1b[1;1H0123456789abcdefghi\x1b[3;1H\x1b[J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnFrame drawn;
        if (c.before) drawn.update(*c.before, caseRows, caseColumns);
        EXPECT_EQ(drawn.update(c.after, caseRows, caseColumns), c.written);
        // The terminal shows what the frame drawn whole shows.
        DrawnFrame incremental;
        DrawnFrame whole;
        std::vector<std::string> frames = {c.after};
        if (c.before) frames.insert(frames.begin(), *c.before);
        EXPECT_EQ(shownAfter(incremental, frames, caseRows, caseColumns),
                  shownAfter(whole, {c.after}, caseRows, caseColumns));
    }
}

// Frames made at random, of lines about the terminal's width with wide characters among them:
// drawn one after another, only their changed rows, each shows as drawing it whole shows it. A
// row that wrapped and is written again to end its line is no longer read as joined to the
// next (what a copy or a triple-click takes).
TEST(FrameRedrawTest, RandomFramesShowAsTheyShowDrawnWhole) {
    const std::string ideograph = "\xe6\xbc\xa2";  // two columns
    std::mt19937 random(20240611);
    auto below = [&random](int end) {
        return std::uniform_int_distribution<int>(0, end - 1)(random);
    };
    auto randomFrame = [&] {
        std::string frame;
        for (int lines = 1 + below(4); lines > 0; --lines) {
            std::string line;
            for (int columns = below(caseColumns + 4); columns > 0;) {
                if (below(3) == 0) {
                    line += ideograph;
                    columns -= 2;
                } else {
                    line += static_cast<char>('a' + below(3));
                    --columns;
                }
            }
            frame += line + "\n";
        }
        return frame;
    };
    DrawnFrame drawn;
    support::TerminalScreen screen(caseRows, caseColumns);
    int differing = 0;
    std::string first;
    for (int i = 0; i < 5000; ++i) {
        const std::string frame = randomFrame();
        screen.feed(throughTheTerminal(drawn.update(frame, caseRows, caseColumns) + "> "));
        DrawnFrame whole;
        const auto expected = shownAfter(whole, {frame}, caseRows, caseColumns);
        if (screen.lines() == expected) continue;
        if (differing++ == 0) first = "frame " + std::to_string(i) + ": " + frame;
    }
    EXPECT_EQ(differing, 0) << "first: " << first;
}

TEST(FrameRedrawTest, AFrameIsDrawnWholeWhenWhatTheTerminalShowsIsNotKnown) {
    const std::string frame = "a\nb\n";
    const std::string drawnWhole = std::string(wholeScreen) + frame;
    DrawnFrame drawn;
    EXPECT_EQ(drawn.update(frame, 6, 10), drawnWhole);
    EXPECT_EQ(drawn.height(), 2);
    // Another size.
    EXPECT_EQ(drawn.update(frame, 6, 12), drawnWhole);
    EXPECT_EQ(drawn.update(frame, 7, 12), drawnWhole);
    EXPECT_NE(drawn.update(frame, 7, 12), drawnWhole);
    // Forgotten (a resize, a suspension, Ctrl-L).
    drawn.forget();
    EXPECT_EQ(drawn.update(frame, 7, 12), drawnWhole);
    // A size not known.
    EXPECT_EQ(drawn.update(frame, 0, 0), drawnWhole);
    EXPECT_EQ(drawn.update(frame, 0, 0), drawnWhole);
    // No row left for the prompt's line: the terminal may scroll, the next frame too is whole.
    const std::string tall = "a\nb\nc\n";
    EXPECT_EQ(drawn.update(tall, 3, 10), std::string(wholeScreen) + tall);
    EXPECT_EQ(drawn.update(frame, 3, 10), drawnWhole);
    EXPECT_EQ(drawn.update(frame, 3, 10), "\x1b[3;1H\x1b[J");
}

TEST(FrameRedrawTest, RowsAreTheTerminalsAfterWrapping) {
    const std::string ideograph = "\xe6\xbc\xa2";
    using Row = DrawnFrame::Row;
    EXPECT_EQ(DrawnFrame::rowsOf("ab\n\n0123456789abc\n", 10),
              (std::vector<Row>{{"ab", false}, {"", false}, {"0123456789", true}, {"abc", false}}));
    EXPECT_EQ(DrawnFrame::rowsOf("0123456" + ideograph + ideograph + "\n", 10),
              (std::vector<Row>{{"0123456" + ideograph, true}, {ideograph, false}}));
    // A size not known: lines as they are.
    EXPECT_EQ(DrawnFrame::rowsOf("0123456789abc\n", 0),
              (std::vector<Row>{{"0123456789abc", false}}));
}

// A screen of 43 lines: a list of twelve rows, each with its views, between a button and a
// field.
std::string touchedScreen(int rows = 12) {
    std::string screen =
        "screen MainTabBarController\ntab 1 MainProfitsViewController\n"
        "button btnWallet \"Wallet\"\ntable tableView rows " +
        std::to_string(rows) + "\n";
    for (int row = 0; row < rows; ++row)
        screen += "  row " + std::to_string(row) + " \"More | " + std::to_string(row) +
                  "\"\n      button btnMore \"More\"\n      label labelAmount \"" +
                  std::to_string(row) + "\"\n";
    return screen +
           "field textFieldMessage \"\"\n  placeholder \"Message\"\nbutton btnSend \"Send\"\n";
}

// The lines a frame's window shows: "A-B" of its status line.
std::string windowOf(const std::string& frame) {
    const auto at = frame.find("-- lines ");
    if (at == std::string::npos) return "all";
    const auto from = at + 9;
    return frame.substr(from, frame.find(' ', from) - from);
}

// Twelve rows: a window of ten lines, the status line and the prompt.
constexpr int pagedRows = 12;

TEST(FrameRedrawTest, TheWindowShowsTheViewTheCommandTouched) {
    struct Case {
        const char* path;
        const char* window;
    };
    const Case cases[] = {
        {"", "1-10"},                            // a command that touches no view
        {"btnWallet", "1-10"},                   // in the first window already
        {"tableView/11", "34-43"},               // a row scrolled to, near the end
        {"tableView/6/labelAmount", "21-30"},    // a view in a row, in the window's middle
        {"tableView/6/btnMissing", "19-28"},     // not in its row: the row's line
        {"tableView/40", "1-10"},                // no such row: the list's line
        {"textFieldMessage", "34-43"},           // a field below the list
        {"nowhere", "1-10"},                     // gone with the screen the command left
        {"sheet/1", "1-10"},                     // a sheet's action
        {"tableView/6/labelAmount/2", "21-30"},  // deeper than the screen goes
    };
    const std::string screen = touchedScreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Pager pager;
        pager.frame(screen, "", pagedRows, 80);  // the screen the command met
        pager.toView(c.path);
        EXPECT_EQ(windowOf(pager.frame(screen, "", pagedRows, 80)), c.window);
    }
    // A screen that fits shows everything, wherever the view.
    Pager pager;
    pager.frame(screen, "", 60, 80);
    pager.toView("textFieldMessage");
    EXPECT_EQ(windowOf(pager.frame(screen, "", 60, 80)), "all");
    // The command led to another screen: a view of the same name there is another view.
    pager.toView("textFieldMessage");
    std::string other = screen;
    other.replace(other.find("tab 1 MainProfits"), 17, "tab 4 SupportView");
    EXPECT_EQ(windowOf(pager.frame(other, "", pagedRows, 80)), "1-10");
}

TEST(FrameRedrawTest, TheTouchedViewStaysInSightUntilTheMemberPages) {
    Pager pager;
    pager.frame(touchedScreen(), "", pagedRows, 80);
    pager.toView("textFieldMessage");
    EXPECT_EQ(windowOf(pager.frame(touchedScreen(), "", pagedRows, 80)), "34-43");
    // The list grows above the field (a page came): the window follows the field.
    EXPECT_EQ(windowOf(pager.frame(touchedScreen(20), "", pagedRows, 80)), "58-67");
    // Paged up, the window stays where the member took it.
    pager.page(-1);
    EXPECT_EQ(windowOf(pager.frame(touchedScreen(20), "", pagedRows, 80)), "48-57");
    EXPECT_EQ(windowOf(pager.frame(touchedScreen(21), "", pagedRows, 80)), "48-57");
    // The next command's screen starts at the top again.
    pager.toTop();
    EXPECT_EQ(windowOf(pager.frame(touchedScreen(21), "", pagedRows, 80)), "1-10");
}

}  // namespace
