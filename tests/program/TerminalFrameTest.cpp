// member-app at a small terminal: the frame fits the window whatever it holds (wide characters,
// a long half-typed line, a long list of completions), and a frame that changes rewrites only
// its rows that changed.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/program/TerminalFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace terminal;

// B of the status line `-- lines A-B of N ...`, or 0.
int lastLineShown(const std::string& frame) {
    const auto at = frame.find("-- lines ");
    if (at == std::string::npos) return 0;
    const auto dash = frame.find('-', at + 9);
    return dash == std::string::npos ? 0 : std::atoi(frame.c_str() + dash + 1);
}

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

constexpr std::string_view ideograph = "\xe6\xbc\xa2";  // U+6F22, two columns

// Widths are UTF-8's whatever the locale: a UTF-8 one, and the C locale of a system without
// one set up.
class TerminalFrameTest : public TerminalTest, public ::testing::WithParamInterface<bool> {
  protected:
    std::vector<std::string> environment() {
        const bool withoutLocale = GetParam();
        auto environment = programEnvironment(signedIn, withoutLocale);
        if (!withoutLocale) {
            std::erase_if(environment, [](const std::string& entry) {
                return entry.starts_with("LANG=") || entry.starts_with("LC_") ||
                       entry.starts_with("LANGUAGE=");
            });
            environment.push_back("LC_ALL=C.UTF-8");
        }
        return environment;
    }
};

// A field holding wide characters wraps to the rows its columns take: the window leaves room
// for them, so the screen's first line stays at the top of the terminal.
TEST_P(TerminalFrameTest, WideCharactersCountAsTheColumnsTheyTake) {
    TerminalProgram app(environment(), 24, 80);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    app.type("tap collectionView/0/btnLeft\r");
    ASSERT_TRUE(app.frameShows("screen WithdrawalViewController")) << app.output();
    const std::string text = repeated(ideograph, 80);
    app.type("type textFieldAmount " + text + "\r");
    ASSERT_TRUE(app.frameShows("field textFieldAmount \"" + text + "\"")) << app.output();
    const std::string frame = app.lastFrame();
    EXPECT_TRUE(frame.starts_with("screen WithdrawalViewController\r\n")) << frame;
    EXPECT_TRUE(contains(frame, "-- lines 1-")) << frame;
    EXPECT_LE(app.frameRows(), 24) << frame;
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// A half-typed line wider than the terminal takes the rows it wraps to (its wide characters
// two columns each): the frame drawn with it leaves it those rows.
TEST_P(TerminalFrameTest, AHalfTypedLineWiderThanTheTerminalKeepsTheFrameInTheWindow) {
    TerminalProgram app(environment(), 15, 60);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    // 24 + 30 * 2 columns with the prompt: two rows at 60 (one if characters were counted).
    const std::string typed = "type textFieldMessage " + repeated(ideograph, 30);
    app.type(typed);
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return frame.ends_with("> " + typed) && app.lineToCursor() == "> " + typed &&
               contains(frame, "-- lines 1-") && app.frameRows() <= 15;
    })) << app.lastFrame();
    EXPECT_TRUE(app.lastFrame().starts_with("screen MainTabBarController\r\n")) << app.lastFrame();
    // Shorter again (24 + 10 * 2 columns): the window takes the row back.
    const int lastWithTwoRows = lastLineShown(app.lastFrame());
    app.type(repeated("\x7f", 20));
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return frame.ends_with("> type textFieldMessage " + repeated(ideograph, 10)) &&
               app.frameRows() <= 15 && lastLineShown(frame) > lastWithTwoRows;
    })) << app.lastFrame();
    app.type("\x15\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

INSTANTIATE_TEST_SUITE_P(Locales, TerminalFrameTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "C" : "Utf8"; });

// A list of completions taller than the window is paged like the screen: it starts at its first
// line, Page Down shows the rest, and the frame fits.
TEST_F(TerminalTest, AListOfCompletionsTallerThanTheWindowIsPaged) {
    // Sixty pictures: twenty rows of three at 60 columns, down the columns first.
    const auto folder = support::makeTempDir("pictures");
    for (int i = 1; i <= 60; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        std::ofstream(folder / ("picture-" + number + ".png")) << "not a picture";
    }
    TerminalProgram app(programEnvironment(signedIn), 15, 60);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    const std::string typed = "image " + folder.string() + "/picture-";
    app.type(typed + "\t\t");
    std::string first;
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        first = app.lastFrame();
        return contains(first, "picture-01.png") && app.lineToCursor() == "> " + typed;
    })) << app.output();
    EXPECT_LE(app.frameRows(), 15) << first;
    EXPECT_TRUE(contains(first, ", more below (Page Up, Page Down)")) << first;
    EXPECT_FALSE(contains(first, "picture-20.png")) << first;
    app.type("\x1b[6~");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return contains(frame, "picture-20.png") && app.lineToCursor() == "> " + typed;
    })) << app.output();
    EXPECT_LE(app.frameRows(), 15) << app.lastFrame();
    EXPECT_TRUE(contains(app.lastFrame(), "picture-60.png")) << app.lastFrame();
    app.type("\x15\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// The screen's text with the countdown's time left out.
std::string withoutTime(std::string frame) {
    const std::string time = countdownTime(frame);
    if (!time.empty()) frame.erase(frame.find(time), time.size());
    return frame;
}

// A countdown's tick rewrites its row alone, the half-typed line kept; the screen it leaves is
// the one the whole frame shows, which Ctrl-L draws.
TEST_F(TerminalTest, ACountdownTickRewritesItsRowAndCtrlLDrawsTheFrameWhole) {
    std::ifstream countdown(support::sourceDir() / "demo" / "countdown.json");
    service.loadScenario(nlohmann::json::parse(countdown));
    TerminalProgram app(programEnvironment(), 24, 80);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("label timerTime \"")) << app.output();
    app.type("tap btnQ");
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return app.lineToCursor() == "> tap btnQ";
    })) << app.output();

    // Ticks, counted by the frames drawn for them.
    const std::size_t from = app.output().size();
    const std::string before = countdownTime(app.lastFrame());
    std::string frame;
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        frame = app.lastFrame();
        return app.frameDrawnAfter(from) && countdownTime(frame) != before &&
               app.lineToCursor() == "> tap btnQ";
    })) << app.output();
    const std::string ticks = app.output().substr(from);
    EXPECT_FALSE(contains(ticks, "\x1b[2J")) << "a tick cleared the screen: " << ticks;
    std::size_t count = 0;
    for (auto at = ticks.find("\x1b[J"); at != std::string::npos; at = ticks.find("\x1b[J", at + 1))
        ++count;
    ASSERT_GE(count, 1u) << ticks;
    // The row that changed, a move to it and one to the prompt's line, the prompt's line.
    const std::string row = "label timerTime \"" + countdownTime(frame) + "\"";
    EXPECT_LE(ticks.size(), count * (row.size() + 32)) << ticks;
    EXPECT_EQ(app.screen().cursorLine(), "> tap btnQ");

    // Ctrl-L: the frame drawn whole, the half-typed line kept; the screen as the ticks left it,
    // but for the time.
    const std::string whole = app.drawnWhole();
    EXPECT_EQ(app.lineToCursor(), "> tap btnQ");
    EXPECT_TRUE(whole.starts_with("screen SplashTimerViewController\r\n")) << whole;
    EXPECT_EQ(withoutTime(whole), withoutTime(frame));
    app.type("\x15\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// At 20 columns and 6 rows the status line takes one row and a line taller than the window
// shows the rows that fit: every frame fits the terminal, the screen's first line at its top,
// and a countdown's tick rewrites rows without clearing the screen.
TEST_F(TerminalTest, AtTwentyBySixEveryFrameFitsAndATickClearsNothing) {
    std::ifstream countdown(support::sourceDir() / "demo" / "countdown.json");
    service.loadScenario(nlohmann::json::parse(countdown));
    TerminalProgram app(programEnvironment(), 6, 20);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("lines 1-")) << app.output();
    EXPECT_TRUE(app.lastFrame().starts_with("screen SplashTimerViewController\r\n"))
        << app.lastFrame();
    EXPECT_LE(app.frameRows(), 6) << app.lastFrame();
    // Paged down window by window to the countdown's time, each window fitting.
    for (int page = 0; page < 8 && !contains(app.lastFrame(), "label timerTime"); ++page) {
        const std::size_t from = app.output().size();
        app.type("\x1b[6~");
        ASSERT_TRUE(app.readUntil([&](const std::string&) {
            return app.frameDrawnAfter(from) && app.screen().cursorLine() == "> ";
        })) << app.output();
        EXPECT_LE(app.frameRows(), 6) << app.lastFrame();
    }
    ASSERT_TRUE(contains(app.lastFrame(), "label timerTime")) << app.lastFrame();
    const std::size_t from = app.output().size();
    const std::string before = countdownTime(app.lastFrame());
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        return countdownTime(app.lastFrame()) != before && app.screen().cursorLine() == "> ";
    })) << app.output();
    EXPECT_FALSE(contains(app.output().substr(from), "\x1b[2J")) << app.output().substr(from);
    EXPECT_LE(app.frameRows(), 6) << app.lastFrame();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

}  // namespace
