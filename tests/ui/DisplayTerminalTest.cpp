// The parts of the display's loop at a terminal, each on its own: the history's rules (a
// table of lines and screens), the running of a line with the question of `type ID` without a
// text, and the frame. The loop itself runs at a real terminal in tests/program.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenTestScene.h"
#include "UiTestFixture.h"
#include "platform/display/Display.h"
#include "platform/display/HistoryRules.h"
#include "platform/display/LineRunner.h"
#include "platform/display/TerminalFrame.h"
#include "platform/ui/Storyboard.h"

using namespace platform;
using screentest::SampleViewController;

namespace {

class DisplayTerminalTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        screentest::registerScenes();
    }

    // A scene of the test storyboard, alone in a new window.
    std::shared_ptr<Window> show(const std::string& scene) {
        auto controller = Storyboard::instantiate(screentest::storyboard, scene);
        sample = std::dynamic_pointer_cast<SampleViewController>(controller);
        return showInWindow(controller);
    }

    std::shared_ptr<SampleViewController> sample;
};

struct HistoryCase {
    const char* screen;  // a scene: "sample" has a secure field, "pinPad" secret keys
    const char* line;
    bool fails;  // as the line runs on that screen
    bool kept;   // in the history
};

void PrintTo(const HistoryCase& c, std::ostream* out) {
    *out << c.screen << ": " << c.line;
}

class HistoryRulesTest : public DisplayTerminalTest,
                         public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(HistoryRulesTest, KeepsTheLinesThatCannotHoldASecret) {
    const HistoryCase& c = GetParam();
    Display display(show(c.screen));
    const HistoryRules rules(c.line, display.commands());
    std::ostringstream said;
    const auto step = display.execute(c.line, said, 80);
    ASSERT_EQ(step == Display::Step::failed, c.fails) << said.str();
    EXPECT_EQ(rules.keeps(step == Display::Step::failed), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HistoryRulesTest,
    ::testing::Values(
        HistoryCase{"sample", "show", false, true},
        HistoryCase{"sample", "tap btnSend", false, true},
        HistoryCase{"sample", "type textFieldName ann", false, true},
        HistoryCase{"sample", "help tap", false, true},
        // A failure that holds nothing secret: the view is there, or the command names none.
        HistoryCase{"sample", "tap btnOff", true, true},
        HistoryCase{"sample", "select tableView 9", true, true},
        HistoryCase{"sample", "wait 5000", true, true},
        HistoryCase{"sample", "type textFieldName \"ann", true, true},
        // A secure field's text, typed, malformed or asked for.
        HistoryCase{"sample", "type textFieldPassword s3cret", false, false},
        HistoryCase{"sample", "type textFieldPassword \"s3cret", true, false},
        // Slips: a command or a field's name, or a password on its own line.
        HistoryCase{"sample", "type textFieldPasword s3cret", true, false},
        HistoryCase{"sample", "typ textFieldPassword slip7", true, false},
        HistoryCase{"sample", "type Password slip4", true, false},
        HistoryCase{"sample", "hunter2", true, false},
        // The PIN pad's keys are the PIN, and so are slips on it.
        HistoryCase{"pinPad", "tap btn4", false, false},
        HistoryCase{"pinPad", "tap btn4 5", true, false},
        HistoryCase{"pinPad", "tap bnt4", true, false},
        HistoryCase{"pinPad", "tp btn5", true, false},
        HistoryCase{"pinPad", "tap btnBack", false, true},
        // Typed ahead of the screen it was meant for.
        HistoryCase{"tabs", "type textFieldPassword s3cret", true, false},
        HistoryCase{"tabs", "tab 1", false, true}));

// `type ID` without a text at a terminal: a field's text is asked for on a prompt of its own,
// hidden for a secure field, and typed as typed; a `type ID` that finds no field or text view,
// and a slip of the verb (`typ ID`), fail, and ask for the line typed after it, which was meant
// as the text, on a hidden prompt too, to drop it.
TEST_F(DisplayTerminalTest, TypeWithoutATextAsksForTheFieldsTextAndDropsItAfterASlip) {
    Display display(show("sample"));
    LineRunner runner(display);
    EXPECT_TRUE(LineRunner::waitsForText("type textFieldPassword"));
    EXPECT_TRUE(LineRunner::waitsForText("type textFieldPasword"));
    for (const char* slip : {"typ textFieldPassword", "tyep textFieldPassword", "Type x"})
        EXPECT_TRUE(LineRunner::waitsForText(slip)) << slip;
    for (const char* line :
         {"type textFieldPassword s3cret", "type textFieldPassword \"\"", "tap btnSend",
          "typ textFieldPassword s3cret", "typ", "tpa btnSend", "# typ textFieldPassword"})
        EXPECT_FALSE(LineRunner::waitsForText(line)) << line;

    auto asked = runner.run("type textFieldPassword", 80);
    EXPECT_EQ(asked.asks, "text for textFieldPassword (hidden): ");
    EXPECT_FALSE(asked.kept);
    const auto typed = runner.answer("s3 \"cr\\u{41}t", 80);
    EXPECT_EQ(typed.step, Display::Step::done);
    EXPECT_EQ(sample->textFieldPassword->text(), "s3 \"cr\\u{41}t");
    // Answered once: a second answer types nothing.
    EXPECT_EQ(runner.answer("again", 80).step, Display::Step::skipped);
    // A command after the question (Ctrl-C cancelled it) forgets it.
    runner.run("type textFieldPassword", 80);
    runner.run("show", 80);
    EXPECT_EQ(runner.answer("again", 80).step, Display::Step::skipped);

    // No secure field: the line after it is asked for unseen all the same, and dropped.
    const std::string note =
        "the line typed after it is taken unseen and dropped (Ctrl-C skips it)\n";
    const auto slipped = runner.run("type textFieldPasword", 80);
    EXPECT_EQ(slipped.step, Display::Step::failed);
    EXPECT_EQ(slipped.asks, "text for textFieldPasword, dropped (hidden): ");
    EXPECT_EQ(slipped.said,
              "error: no view \"textFieldPasword\" on the screen SampleViewController (show prints "
              "the screen, help lists the commands)\ndid you mean \"textFieldPassword\"?\n" +
                  note);
    EXPECT_FALSE(slipped.kept);
    EXPECT_EQ(runner.answer("hunter2", 80).step, Display::Step::failed);
    EXPECT_EQ(sample->textFieldPassword->text(), "s3 \"cr\\u{41}t");
    EXPECT_TRUE(
        runner.run("type btnSend", 80).said.ends_with(", not a field or text view\n" + note));
    // Once the line has come, the note says it was dropped.
    const auto dropped = runner.answer("s3cret", 80);
    EXPECT_EQ(dropped.step, Display::Step::failed);
    EXPECT_TRUE(
        dropped.said.ends_with(", not a field or text view\n"
                               "the line typed after it was taken unseen and dropped\n"))
        << dropped.said;

    // A slip of the verb: the line after it is dropped unseen, whatever field it names; Ctrl-C
    // that skips that line leaves the error and takes the note away.
    const std::string slipError =
        "error: unknown command \"typ\" (help lists the commands)\ndid you mean \"type\"?\n";
    const auto verb = runner.run("typ textFieldPassword", 80);
    EXPECT_EQ(verb.step, Display::Step::failed);
    EXPECT_EQ(verb.said, slipError + note);
    EXPECT_EQ(verb.asks, "text for textFieldPassword, dropped (hidden): ");
    EXPECT_FALSE(verb.asksShown);
    EXPECT_FALSE(verb.kept);
    EXPECT_EQ(runner.answer("hunter2", 80).said,
              slipError + "the line typed after it was taken unseen and dropped\n");
    EXPECT_EQ(sample->textFieldPassword->text(), "s3 \"cr\\u{41}t");
    runner.run("typ textFieldPassword", 80);
    EXPECT_EQ(runner.cancel(), slipError);
    EXPECT_EQ(runner.answer("hunter2", 80).step, Display::Step::skipped);

    // A field or text view that is not secure: its text is asked for on a prompt that shows it.
    for (const char* id : {"textFieldName", "textViewNote"}) {
        SCOPED_TRACE(id);
        const auto plain = runner.run(std::string("type ") + id, 80);
        EXPECT_EQ(plain.step, Display::Step::done);
        EXPECT_EQ(plain.asks, "text for " + std::string(id) + ": ");
        EXPECT_TRUE(plain.asksShown);
        EXPECT_EQ(plain.said, "");
        EXPECT_TRUE(plain.kept);
        const auto answered = runner.answer("ann lee", 80);
        EXPECT_EQ(answered.step, Display::Step::done);
        EXPECT_EQ(answered.touched, id);
    }
    EXPECT_EQ(sample->textFieldName->text(), "ann lee");
    EXPECT_EQ(sample->textViewNote->text(), "ann lee");
    runner.run("type textFieldName", 80);
    EXPECT_EQ(runner.cancel(), "");
    EXPECT_EQ(runner.answer("bob", 80).step, Display::Step::skipped);
    EXPECT_EQ(sample->textFieldName->text(), "ann lee");
}

// A line is judged by the screen it meets, before it runs: the PIN's last digit, whose tap
// opens a screen with no secret keys, stays out of the history like the others.
TEST_F(DisplayTerminalTest, ALineIsJudgedByTheScreenItMeets) {
    Display display(show("pinPad"));
    LineRunner runner(display);
    for (const char* key : {"tap btn1", "tap btn2", "tap btn3"})
        EXPECT_FALSE(runner.run(key, 80).kept) << key;
    const auto last = runner.run("tap btn4", 80);
    EXPECT_EQ(last.step, Display::Step::done);
    EXPECT_FALSE(last.kept);
    display.settle();
    EXPECT_TRUE(display.dump().starts_with("screen SampleViewController")) << display.dump();
    EXPECT_TRUE(runner.run("tap btnSend", 80).kept);
}

// What a frame holds: the screen, the last command's error until the next command says
// something else, help's text to read, the lines typed ahead (a long paste counted), the
// matches a second Tab offered; and when it is out of date.
TEST(TerminalFrameTest, ShowsWhatTheLastCommandSaidAndTheLinesThatWait) {
    const std::string screen = "screen SampleViewController\nlabel labelStatus \"Ready\"\n";
    TerminalFrame frame;
    TerminalFrame::Typing typing{{}, "> ", 24, 80};
    EXPECT_EQ(frame.make(screen, typing), screen + "-- help lists the commands --\n");

    frame.said("error: no view \"nothing\"\n", false);
    frame.startCommand("");
    EXPECT_EQ(frame.make(screen, typing), screen + "error: no view \"nothing\"\n");
    // Drawn again meanwhile: the error stays, and the lines that wait follow it.
    typing.waiting = {"tab 1", "tab 2", "tab 3", "tab 4", "tab 0", "show", "tab 1"};
    EXPECT_TRUE(frame.outdated(typing));
    EXPECT_EQ(frame.make(screen, typing),
              screen +
                  "error: no view \"nothing\"\n> tab 1\n> tab 2\n> tab 3\n> tab 4\n> tab 0\n"
                  "-- 2 more waiting --\n");
    EXPECT_FALSE(frame.outdated(typing));
    EXPECT_FALSE(frame.outdated(screen));
    EXPECT_TRUE(frame.outdated(screen + "toast \"Sent\"\n"));
    // A half-typed line that wraps to a second row.
    typing.promptLine = "> " + std::string(80, 'x');
    EXPECT_TRUE(frame.outdated(typing));

    typing = {{}, "> ", 24, 80};
    frame.offer({"tableView/1/btnMore", "tableView/1/labelRow"}, 80);
    EXPECT_EQ(frame.make(screen, typing),
              screen + "error: no view \"nothing\"\nbtnMore   labelRow\n");
    frame.said("commands:\n", true);
    frame.startCommand("");
    EXPECT_EQ(frame.make(screen, typing), screen + "commands:\n");
    frame.clearSaid();
    EXPECT_EQ(frame.make(screen, typing), screen);
}

// What a command said is filled at words to the terminal's width, as help's text is: an error
// and its hint break between words, not inside one; spaces inside a line stay.
TEST(TerminalFrameTest, WhatACommandSaidIsFilledAtWords) {
    const std::string screen = "screen SplashBtnViewController\n";
    const std::string said =
        "error: no view \"btnSignn\" on the screen SplashBtnViewController (show prints the "
        "screen, help lists the commands)\n\"tableView\" has rows 0 to 9 so far; scrolling to "
        "its last row loads more (scroll tableView 9)\nerror: \"a  b.png\" is not a picture\n";
    const struct {
        int columns;
        std::string shown;
    } cases[] = {
        {80,
         "error: no view \"btnSignn\" on the screen SplashBtnViewController (show prints the\n"
         "screen, help lists the commands)\n"
         "\"tableView\" has rows 0 to 9 so far; scrolling to its last row loads more (scroll\n"
         "tableView 9)\n"
         "error: \"a  b.png\" is not a picture\n"},
        {100,
         "error: no view \"btnSignn\" on the screen SplashBtnViewController (show prints the "
         "screen, help lists\nthe commands)\n"
         "\"tableView\" has rows 0 to 9 so far; scrolling to its last row loads more (scroll "
         "tableView 9)\n"
         "error: \"a  b.png\" is not a picture\n"},
        {0, said},  // a width not known: as said
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        TerminalFrame frame;
        frame.said(said, false);
        frame.startCommand("");
        EXPECT_EQ(frame.make(screen, {{}, "> ", 24, c.columns}), screen + c.shown);
    }
}

}  // namespace
