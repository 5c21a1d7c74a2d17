/*
 * Runs the display's commands against the sample storyboard and hand-built screens and compares
 * the printed text. The piped tests go through run(), whose output opens with a dump and has
 * another after each command except quit; small helpers cut that output into error lines, a dump
 * count and the last dump. The terminal tests call Display::execute with a width instead, where 80
 * stands for a terminal and 0 for piped input, and they must let the main loop run between
 * commands that open something. The tests after those need no window: they check completion,
 * paging, help and quoting on plain strings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenTestScene.h"
#include "UiTestFixture.h"
#include "platform/dispatch/Timer.h"
#include "platform/display/Display.h"
#include "platform/display/Pager.h"
#include "platform/display/Quoting.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;
using screentest::SampleViewController;

namespace {

// The sample screen as first printed, from which other tests derive what they expect through
// withLine, so a change to the scene has to be made here too. The table has five rows, but only
// rows 0 to 2 are in view and listed. Hidden views such as labelSecret have no line, and the
// password is masked.
const std::string sampleDump =
    "screen SampleViewController\n"
    "label labelTitle \"Sample \\\"screen\\\"\\nline two\"\n"
    "image imageLogo \"logo\"\n"
    "button btnSend \"Send\"\n"
    "button btnHelp \"Help\"\n"
    "field textFieldName \"\"\n"
    "  placeholder \"Name\"\n"
    "field textFieldPassword \"***\"\n"
    "segment segmentFilter 0 \"All|Sent|Received\"\n"
    "picker pickerColor \"Red\"\n"
    "  component 0 \"Red|Green|Blue\"\n"
    "table tableView rows 5\n"
    "  row 0 \"Alpha | More\"\n"
    "      label labelRow \"Alpha\"\n"
    "      button btnMore \"More\"\n"
    "  row 1 \"Beta | More\"\n"
    "      label labelRow \"Beta\"\n"
    "      button btnMore \"More\"\n"
    "  row 2 \"Gamma | More\"\n"
    "      label labelRow \"Gamma\"\n"
    "      button btnMore \"More\"\n"
    "label labelLink \"Terms\"\n"
    "button btnLoad \"Load\"\n"
    "button btnAttach \"Attach\"\n"
    "button btnOff \"Off\"\n"
    "textview textViewNote \"Note\"\n"
    "view viewCard \"\"\n"
    "label labelStatus \"Ready\"\n";

// The sample dump with one line replaced (the line must be there).
std::string withLine(std::string dump, const std::string& from, const std::string& to) {
    // The newline in the search makes the text match only up to the end of a line, so a label's
    // text cannot match as a mere beginning of a longer line. Both from and to may span several
    // lines; the final newline is left in place.
    const auto at = dump.find(from + "\n");
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE records the failure but does not stop, and replace would throw at npos, so the
    // guard lets the test go on to report.
    if (at != std::string::npos) dump.replace(at, from.size(), to);
    return dump;
}

// The last dump of the display's output (from its last `screen` line on).
std::string lastDump(const std::string& output) {
    // Relies on the last "screen " being the start of a dump. Errors that say "on the screen ..."
    // do not disturb it, because a dump follows them, and the title's word is followed by an
    // escaped quote, not a space.
    const auto at = output.rfind("screen ");
    return at == std::string::npos ? std::string{} : output.substr(at);
}

// Returns the lines that begin with "error: ", in order, with that prefix but without the newline.
// Hints and other lines are left out.
std::vector<std::string> errorLines(const std::string& output) {
    std::vector<std::string> errors;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("error: ", 0) == 0) errors.push_back(line);
    return errors;
}

// Counts lines that begin with "screen ", the first line of a dump. An error that names the screen
// in mid-line is not counted.
int countDumps(const std::string& output) {
    int count = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("screen ", 0) == 0) ++count;
    return count;
}

// Holds the window that run() reads. A test must call showSample or showTabs, or set window
// itself, before it calls run(); sample stays null unless showSample was called.
class DisplayTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        screentest::registerScenes();
    }

    void showSample() {
        // The typed form of instantiate gives access to the controller's own members, such as its
        // journal and its outlets.
        sample = Storyboard::instantiate<SampleViewController>(screentest::storyboard, "sample");
        window = showInWindow(sample);
    }
    void showTabs() {
        window = showInWindow(Storyboard::instantiate(screentest::storyboard, "tabs"));
    }

    std::string run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        DisplayOptions options;
        options.settleLimit = std::chrono::seconds(5);
        // The status is 0 even for scripts whose commands fail; only bail changes that (see
        // BailStopsAtTheFirstFailedCommand).
        EXPECT_EQ(Display::run(window, in, out, options), 0);
        return out.str();
    }

    std::shared_ptr<SampleViewController> sample;
    std::shared_ptr<Window> window;
};

TEST_F(DisplayTest, PrintsTheSampleScreenInReadingOrder) {
    showSample();
    EXPECT_EQ(run(""), sampleDump);
}

TEST_F(DisplayTest, PrintsTheTabBarAndItsSelectedTab) {
    showTabs();
    // Two dumps come out, before and after the switch. Under a tab bar a dump gives the selected
    // tab's index and controller and all tab titles before the tab's own views.
    EXPECT_EQ(run("tab 1\n"),
              "screen SampleTabBarController\n"
              "tab 0 FirstTabViewController\n"
              "tabs \"First|Second\"\n"
              "label labelFirst \"First\"\n"
              "screen SampleTabBarController\n"
              "tab 1 SecondTabViewController\n"
              "tabs \"First|Second\"\n"
              "label labelSecond \"Second\"\n"
              "collection collectionView rows 4\n"
              "  row 0 \"Item 0\"\n"
              "      label labelItem \"Item 0\"\n"
              "  row 1 \"Item 1\"\n"
              "      label labelItem \"Item 1\"\n"
              "  row 2 \"Item 2\"\n"
              "      label labelItem \"Item 2\"\n"
              "  row 3 \"Item 3\"\n"
              "      label labelItem \"Item 3\"\n");
}

TEST_F(DisplayTest, AViewMissingUnderATabBarNamesTheTab) {
    showTabs();
    // labelFirst belongs to tab 0, so after the switch it is missing. The error adds the selected
    // tab, since the tab bar controller's name alone would not tell which screen was searched.
    EXPECT_EQ(errorLines(run("tab 1\ntap labelFirst\n")),
              std::vector<std::string>{
                  "error: no view \"labelFirst\" on the screen SampleTabBarController, tab 1 "
                  "SecondTabViewController (show prints the screen, help lists the commands)"});
}

TEST_F(DisplayTest, APickerShowsTheSelectedTitleOfEachComponent) {
    // Titles read "component:row", so each text in the dump shows where it came from: "2:1" is row
    // 1 of component 2.
    struct Wheels : PickerViewDataSource, PickerViewDelegate {
        int numberOfComponents(PickerView&) override { return 3; }
        int numberOfRowsInComponent(PickerView&, int component) override {
            // Component 1 has no rows, which checks that an empty component keeps its place
            // instead of being skipped.
            return component == 1 ? 0 : 2;
        }
        std::optional<std::string> titleForRow(PickerView&, int row, int component) override {
            return std::to_string(component) + ":" + std::to_string(row);
        }
    };
    auto wheels = std::make_shared<Wheels>();
    auto screen = std::make_shared<ViewController>();
    auto picker = makeView<PickerView>("pickerWheels", Rect{0, 10, 300, 100});
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    // Selects row 1 in component 2 and leaves component 0 at its first row. The picker's line
    // therefore reads "0:0||2:1", with nothing between the bars for the empty component.
    picker->selectRow(1, 2);
    screen->view()->addSubview(picker);
    // Without a data source a picker has no components, so it prints an empty text and no
    // component lines.
    screen->view()->addSubview(makeView<PickerView>("pickerEmpty", Rect{0, 200, 300, 100}));
    window = showInWindow(screen);
    EXPECT_EQ(run(""),
              "screen ViewController\n"
              "picker pickerWheels \"0:0||2:1\"\n"
              "  component 0 \"0:0|0:1\"\n"
              "  component 1 \"\"\n"
              "  component 2 \"2:0|2:1\"\n"
              "picker pickerEmpty \"\"\n");
}

TEST_F(DisplayTest, ListsTextsWithoutIdentifierInReadingOrder) {
    auto screen = std::make_shared<ViewController>();
    // Takes any view that has setText and returns it, so that a call can go on to change the view,
    // as the one that hides its label does.
    auto add = [&](auto view, const std::string& text) {
        view->setText(text);
        screen->view()->addSubview(view);
        return view;
    };
    add(makeView<Label>("", Rect{20, 20, 335, 30}), "Heading");
    add(makeView<Label>("labelNamed", Rect{20, 60, 335, 30}), "Named");
    // Added before its left neighbour at the same height. The dump still prints "left" first, so
    // the order comes from the frames and not from the order of adding.
    add(makeView<Label>("", Rect{200, 100, 150, 20}), "right");
    add(makeView<Label>("", Rect{20, 100, 150, 20}), "left");
    add(makeView<Label>("", Rect{20, 130, 150, 20}), "");  // shows nothing
    add(makeView<Label>("", Rect{20, 140, 150, 20}), "hidden")->setHidden(true);
    // The line break is printed as an escape, which keeps each view's text on one line of the
    // dump.
    add(makeView<TextView>("", Rect{20, 160, 335, 40}), "A hint\non two lines");
    auto button = makeView<Button>("", Rect{20, 210, 150, 44});
    button->setTitle("Unnamed");
    screen->view()->addSubview(button);
    // With neither identifier nor text this button gets no line at all, even though it has a
    // picture.
    auto imageButton = makeView<Button>("", Rect{200, 210, 44, 44});  // no text
    imageButton->setImage(Image::named("qr"));
    screen->view()->addSubview(imageButton);
    auto named = makeView<Button>("btnNamed", Rect{20, 260, 150, 44});
    named->setTitle("Go");
    auto inside = makeView<Label>("", Rect{0, 0, 10, 10});  // part of the button
    inside->setText("inside");
    named->addSubview(inside);
    screen->view()->addSubview(named);
    auto field = makeView<TextField>("fieldName", Rect{20, 310, 150, 30});
    field->setPlaceholder("Your \"name\"");
    screen->view()->addSubview(field);
    // Has both a placeholder and a text: the dump prints the placeholder only for a field that is
    // empty, so this one gets a single line.
    auto filled = makeView<TextField>("fieldFilled", Rect{20, 350, 150, 30});
    filled->setPlaceholder("Shown only while empty");
    filled->setText("typed");
    screen->view()->addSubview(filled);
    window = showInWindow(screen);
    EXPECT_EQ(run(""),
              "screen ViewController\n"
              "label - \"Heading\"\n"
              "label labelNamed \"Named\"\n"
              "label - \"left\"\n"
              "label - \"right\"\n"
              "textview - \"A hint\\non two lines\"\n"
              "button - \"Unnamed\"\n"
              "button btnNamed \"Go\"\n"
              "field fieldName \"\"\n"
              "  placeholder \"Your \\\"name\\\"\"\n"
              "field fieldFilled \"typed\"\n");
}

TEST_F(DisplayTest, HelpListsTheCommandsAndExplainsOne) {
    showSample();
    // Two good requests, one for a command that does not exist, and one with an argument too many.
    const std::string output = run("help\nhelp pick\nhelp dance\nhelp pick now\n");
    EXPECT_EQ(errorLines(output), (std::vector<std::string>{
                                      "error: unknown command \"dance\" (help lists the commands)",
                                      "error: usage: help [COMMAND]"}));
    // One dump at the start and one after each of the four lines, including the two that fail.
    EXPECT_EQ(countDumps(output), 5);
    // Each command with its arguments, once, before the dump that follows it.
    const auto list = output.find("commands:\n");
    // The position is used below, so the test stops here if the list is missing.
    ASSERT_NE(list, std::string::npos) << output;
    // The search starts behind the first dump, so it finds the next one; the list must be printed
    // before it.
    EXPECT_LT(list, output.find("screen ", sampleDump.size()));
    // Each usage is searched with a newline before it and a space after it, so it must start a
    // line and be complete, not just occur within a sentence.
    for (const char* usage :
         {"  tap ID ", "  type ID TEXT ", "  select ID ROW ", "  scroll ID ROW ",
          "  segment ID INDEX ", "  pick ID COMPONENT ROW ", "  tab INDEX ", "  image PATH ",
          "  wait SECONDS ", "  show ", "  help [COMMAND] ", "  quit "})
        EXPECT_NE(output.find(std::string("\n") + usage), std::string::npos) << usage;
    EXPECT_NE(output.find("usage: pick ID COMPONENT ROW\n"), std::string::npos) << output;
    EXPECT_NE(output.find("example: pick pickerCost 0 2\n"), std::string::npos) << output;
    // Help must not reach the screen, so the sample has recorded nothing.
    EXPECT_TRUE(sample->journal.empty());
}

TEST_F(DisplayTest, WaitTakesAtMostAnHour) {
    showSample();
    // The first value is just above the limit and the second is the limit itself. No real hour
    // passes, since the fixture's clock is advanced by hand.
    const std::string output = run("wait 3600.5\nwait 3600\n");
    EXPECT_EQ(errorLines(output), std::vector<std::string>{"error: wait takes 0 to 3600 seconds"});
    // The first dump, one after the refused wait and one after the accepted one.
    EXPECT_EQ(countDumps(output), 3);
}

// Each command through piped input: what the screen heard and the line of the dump after it.
struct CommandCase {
    const char* script;
    // What the sample controller recorded, in order. Empty means that the command must not have
    // triggered any of its recorded actions.
    std::vector<std::string> journal;
    // Must reach to the end of a line, because withLine looks for it with a newline behind it. It
    // may cover two lines, as a field and its placeholder do.
    const char* before;  // a line of the sample dump ...
    // Equal to before when the command must leave the dump as it was.
    const char* after;   // ... and what it reads after the command
};

class DisplayCommandTest : public DisplayTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(DisplayCommandTest, ActsAsTheMemberAndShowsTheResult) {
    const auto& c = GetParam();
    showSample();
    const std::string output = run(c.script);
    EXPECT_TRUE(errorLines(output).empty()) << output;
    EXPECT_EQ(sample->journal, c.journal);
    // The whole dump is compared with a single replacement made, so a command that changed
    // anything else on the screen fails too.
    EXPECT_EQ(lastDump(output), withLine(sampleDump, c.before, c.after)) << output;
}

// The password case separates bytes from characters: the text has six characters, one of them two
// bytes long, so the sample records 7 while the dump shows six stars. Choosing the segment that is
// already selected records nothing. Typing a name also removes the placeholder line, which is why
// that case replaces two lines by one.
INSTANTIATE_TEST_SUITE_P(
    Commands, DisplayCommandTest,
    ::testing::Values(
        CommandCase{"type textFieldName Ann Lee\n",
                    {"name Ann Lee"},
                    "field textFieldName \"\"\n  placeholder \"Name\"",
                    "field textFieldName \"Ann Lee\""},
        CommandCase{"type textFieldPassword \"p\\xc3\\xa4ss w\"\n",
                    {"password 7"},
                    "field textFieldPassword \"***\"",
                    "field textFieldPassword \"******\""},
        CommandCase{"type textViewNote \"one\\ntwo \\\"2\\\"\"\n",
                    {},
                    "textview textViewNote \"Note\"",
                    "textview textViewNote \"one\\ntwo \\\"2\\\"\""},
        CommandCase{"segment segmentFilter 2\n",
                    {"segment 2"},
                    "segment segmentFilter 0 \"All|Sent|Received\"",
                    "segment segmentFilter 2 \"All|Sent|Received\""},
        CommandCase{"segment segmentFilter 0\n",
                    {},
                    "segment segmentFilter 0 \"All|Sent|Received\"",
                    "segment segmentFilter 0 \"All|Sent|Received\""},
        CommandCase{"pick pickerColor 0 2\n",
                    {"pick 0 2"},
                    "picker pickerColor \"Red\"",
                    "picker pickerColor \"Blue\""},
        CommandCase{"select tableView 1\n",
                    {"select 1"},
                    "label labelStatus \"Ready\"",
                    "label labelStatus \"Ready\""},
        CommandCase{"tap tableView/2/btnMore\n",
                    {"more 2"},
                    "label labelStatus \"Ready\"",
                    "label labelStatus \"Ready\""},
        CommandCase{"tap labelLink\n",
                    {"link"},
                    "label labelStatus \"Ready\"",
                    "label labelStatus \"Ready\""},
        CommandCase{"tap btnHelp\n",
                    {"help"},
                    "label labelStatus \"Ready\"",
                    "label labelStatus \"Ready\"\nopened \"https://example.org/help?a=\\\"b\\\"\""},
        CommandCase{"show\n", {}, "label labelStatus \"Ready\"", "label labelStatus \"Ready\""}));

TEST_F(DisplayTest, ScrollShowsTheRowsUpToTheOneAskedForAnnouncingEach) {
    showSample();
    const std::string output = run("scroll tableView 4\n");
    // Rows 0 to 2 were announced when the screen appeared; scrolling adds 3 and 4, once each and
    // in order, without skipping to the target.
    EXPECT_EQ(sample->displayed, (std::vector<int>{0, 1, 2, 3, 4}));
    // The view still holds three rows, so scrolling to row 4 leaves rows 2 to 4 listed. The
    // closing "label labelLink" makes sure that no further row follows.
    EXPECT_NE(lastDump(output).find("table tableView rows 5\n"
                                    "  row 2 \"Gamma | More\"\n"
                                    "      label labelRow \"Gamma\"\n"
                                    "      button btnMore \"More\"\n"
                                    "  row 3 \"Delta | More\"\n"
                                    "      label labelRow \"Delta\"\n"
                                    "      button btnMore \"More\"\n"
                                    "  row 4 \"Epsilon | More\"\n"
                                    "      label labelRow \"Epsilon\"\n"
                                    "      button btnMore \"More\"\n"
                                    "label labelLink"),
              std::string::npos)
        << output;
    // A row that has come into view can be used.
    sample->journal.clear();
    // A second run starts a new display on the same window. The scroll position belongs to the
    // table, so row 4 is still in view.
    EXPECT_TRUE(errorLines(run("tap tableView/4/btnMore\n")).empty());
    EXPECT_EQ(sample->journal, (std::vector<std::string>{"more 4"}));
}

// A command naming a missing, hidden or unusable view, or one that is malformed, prints one
// error line and changes nothing.
struct ErrorCase {
    // Written without its newline, and the error below without the "error: " prefix; the test adds
    // both.
    const char* command;
    const char* error;
};

class DisplayErrorTest : public DisplayTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DisplayErrorTest, PrintsAnErrorAndChangesNothing) {
    const auto& c = GetParam();
    showSample();
    const std::string output = run(std::string(c.command) + "\n");
    EXPECT_EQ(errorLines(output), std::vector<std::string>{std::string("error: ") + c.error});
    // Compares the complete output: the first dump, exactly one error line, then the same dump
    // again. A hint or any change on the screen would break the match.
    EXPECT_EQ(output, sampleDump + "error: " + c.error + "\n" + sampleDump);
    EXPECT_TRUE(sample->journal.empty());
    // Only the rows of the first layout were announced, so a refused row command has not scrolled
    // the table on its way to failing.
    EXPECT_EQ(sample->displayed, (std::vector<int>{0, 1, 2}));
}

// Some cases differ only in why they fail. Row 5 does not exist in a table with rows 0 to 4, while
// row 4 exists but is out of view and asks for a scroll. A view inside a row is not found by its
// bare identifier, so "tap labelRow" is a missing view although the dump lists labelRow.
INSTANTIATE_TEST_SUITE_P(
    Errors, DisplayErrorTest,
    ::testing::Values(
        ErrorCase{"tap btnMissing",
                  "no view \"btnMissing\" on the screen SampleViewController (show prints the "
                  "screen, help lists the commands)"},
        ErrorCase{"tap labelSecret", "view \"labelSecret\" is hidden"},
        ErrorCase{"type viewSecret x", "view \"viewSecret\" is hidden"},
        ErrorCase{"tap activityIndicator", "view \"activityIndicator\" is hidden"},
        ErrorCase{"tap btnOff", "button \"btnOff\" is disabled"},
        ErrorCase{"tap labelTitle", "label \"labelTitle\" does not respond to taps"},
        ErrorCase{"type btnSend x", "\"btnSend\" is a button, not a field or text view"},
        ErrorCase{"select tableView 5", "\"tableView\" has no row 5"},
        ErrorCase{"select labelTitle 0", "\"labelTitle\" is a label, not a table or collection"},
        ErrorCase{"tap tableView/4/btnMore",
                  "row 4 of \"tableView\" is not in view (scroll to it first)"},
        ErrorCase{"tap tableView/1/btnNone", "no view \"btnNone\" in row 1 of \"tableView\""},
        ErrorCase{"tap tableView//btnMore", "malformed view path \"tableView//btnMore\""},
        ErrorCase{"tap labelRow",
                  "no view \"labelRow\" on the screen SampleViewController (show prints the "
                  "screen, help lists the commands)"},
        ErrorCase{"segment segmentFilter 3", "\"segmentFilter\" has no segment 3"},
        ErrorCase{"pick pickerColor 0 3", "\"pickerColor\" has no row 3 in component 0"},
        ErrorCase{"pick pickerColor 1 0", "\"pickerColor\" has no component 1"},
        ErrorCase{"tab 0", "no tab bar on the screen"},
        ErrorCase{"tap sheet/0", "no sheet is open"},
        ErrorCase{"image /no/such/picture.png", "no image picker is open"},
        ErrorCase{"frobnicate now", "unknown command \"frobnicate\" (help lists the commands)"},
        ErrorCase{"tap", "usage: tap ID"}, ErrorCase{"tap btnSend twice", "usage: tap ID"},
        ErrorCase{"select tableView first", "usage: select ID ROW"},
        ErrorCase{"pick pickerColor 0", "usage: pick ID COMPONENT ROW"},
        ErrorCase{"type textFieldName \"open",
                  "malformed quoted text (escapes: \\n \\r \\t \\\" \\\\ \\xHH)"},
        ErrorCase{"wait -1", "usage: wait SECONDS (a number of seconds, fractions allowed)"},
        ErrorCase{"wait soon", "usage: wait SECONDS (a number of seconds, fractions allowed)"},
        ErrorCase{"show me", "usage: show"}));

TEST_F(DisplayTest, WaitsForBackgroundWorkBeforeTheNextDump) {
    showSample();
    const std::string output = run("tap btnLoad\n");
    // When run() returns, the work started by the tap has ended. The script contains no wait, so
    // the display itself must have held back the next dump until then.
    EXPECT_EQ(MainLoop::shared().activity(), 0);
    EXPECT_EQ(lastDump(output),
              withLine(sampleDump, "label labelStatus \"Ready\"", "label labelStatus \"Loaded\""));
}

TEST_F(DisplayTest, WaitAdvancesAManualClockPastTheToast) {
    showSample();
    // After 3.9 seconds the toast must still be shown, and after 4.1 in all it must be gone, which
    // pins its lifetime between the two.
    const std::string output = run("tap btnSend\nwait 3.9\nwait 0.2\n");
    ASSERT_EQ(countDumps(output), 4);
    // The toast line goes in front of labelLink, the place where it appears on the screen. It is
    // added by replacing one line with two, and the result then gets its status line replaced.
    const std::string withToast =
        withLine(withLine(sampleDump, "label labelLink \"Terms\"",
                          "toast \"Sent\"\nlabel labelLink \"Terms\""),
                 "label labelStatus \"Ready\"", "label labelStatus \"Sent to \"");
    const std::string afterToast =
        withLine(sampleDump, "label labelStatus \"Ready\"", "label labelStatus \"Sent to \"");
    // The dump after the tap and the one after the first wait are identical; only the second wait
    // takes the toast away.
    EXPECT_EQ(output, sampleDump + withToast + withToast + afterToast);
}

TEST_F(DisplayTest, WaitLetsRealTimePassWithTheSystemClock) {
    // Must come before the timer is made and the wait runs, so that both go by real time.
    MainLoop::shared().setClock(std::make_shared<SystemClock>());
    showSample();
    // The timer's callback holds its own shared pointer to the label, so it does not depend on the
    // fixture's members when it fires.
    auto label = sample->labelStatus;
    // Only the dump after the wait is compared: a slow first dump may already see the tick.
    auto timer = Timer::scheduled(std::chrono::milliseconds(200), false,
                                  [label](Timer&) { label->setText("tick"); });
    // Measured apart from the main loop's clock: a wait that merely moved a clock forward would
    // return too early and fail the next check. The timer's 200 ms fall well within the 500.
    const auto start = std::chrono::steady_clock::now();
    const std::string output = run("wait 0.5\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(countDumps(output), 2);
    EXPECT_EQ(lastDump(output),
              withLine(sampleDump, "label labelStatus \"Ready\"", "label labelStatus \"tick\""));
}

TEST_F(DisplayTest, AnActionSheetIsListedAndAnsweredByIndex) {
    showSample();
    // The screen under an open sheet is still printed in full, with the sheet's lines after it.
    const std::string sheet = sampleDump +
                              "sheet \"Image Selection\"\n"
                              "  message \"From where?\"\n"
                              "  action 0 \"Camera\"\n"
                              "  action 1 \"Album\"\n"
                              "  action 2 \"Cancel\"\n";
    const std::string picture = screentest::writePicture(2, 3);
    // The second and third lines fail and leave the sheet open, so action 0 can still be chosen
    // afterwards. The last line answers the picker that this action opened and brings the sample
    // screen back.
    const std::string output =
        run("tap btnAttach\n"
            "tap btnSend\n"
            "tap sheet/1\n"
            "tap sheet/0\n"
            "image \"" +
            picture + "\"\n");
    EXPECT_EQ(errorLines(output),
              (std::vector<std::string>{"error: view \"btnSend\" is covered by the open sheet",
                                        "error: action 1 of the sheet is disabled"}));
    // Five commands and the first screen make six dumps. While the picker is open its own screen
    // is printed in place of the sample's.
    EXPECT_EQ(output, sampleDump + sheet +
                          "error: view \"btnSend\" is covered by the open sheet\n" + sheet +
                          "error: action 1 of the sheet is disabled\n" + sheet +
                          "screen ImagePicker\n"
                          "label imagePickerSource \"camera\"\n"
                          "button imagePickerCancel \"Cancel\"\n" +
                          withLine(sampleDump, "label labelStatus \"Ready\"",
                                   "label labelStatus \"picked png 2x3\""));
    // There is no "send" here, which shows that the covered button was not pressed.
    EXPECT_EQ(sample->journal, (std::vector<std::string>{"attach", "camera", "picked"}));
}

TEST_F(DisplayTest, AnUnreadablePictureFileLeavesThePickerOpen) {
    showSample();
    const std::string output = run("tap btnAttach\ntap sheet/0\nimage /no/such/picture.png\n");
    EXPECT_EQ(errorLines(output),
              std::vector<std::string>{"error: cannot read \"/no/such/picture.png\""});
    // The 19 characters are the full first line with its newline, so the picker is still the top
    // screen after the failed command.
    EXPECT_EQ(lastDump(output).substr(0, 19), "screen ImagePicker\n");
}

// At a terminal a mistyped view gets the nearest name on a line of its own, and a file that
// cannot be read its reason; piped output keeps its one error line (see DisplayErrorTest).
TEST_F(DisplayTest, AtATerminalAnErrorIsFollowedByItsHint) {
    showSample();
    Display display(window);
    // Returns only what the command itself said, since execute prints no dump. Settling afterwards
    // lets a sheet or picker finish opening before the next line needs it.
    auto executed = [&](const std::string& line, int columns) {
        std::ostringstream out;
        display.execute(line, out, columns);
        display.settle();
        return out.str();
    };
    const std::string missing =
        "error: no view \"btnSnd\" on the screen SampleViewController (show prints the screen, "
        "help lists the commands)\n";
    // The same line is run at width 80 and at 0: the hint belongs to the terminal alone, while the
    // error is the same in both.
    EXPECT_EQ(executed("tap btnSnd", 80), missing + "did you mean \"btnSend\"?\n");
    EXPECT_EQ(executed("tap btnSnd", 0), missing);
    // The error names the first part of the path that was not found. The hint mends the whole
    // path, both the letter case of the table and the slip in the row's button.
    EXPECT_EQ(executed("tap TABLEVIEW/1/btnMor", 80),
              "error: no view \"TABLEVIEW\" on the screen SampleViewController (show prints the "
              "screen, help lists the commands)\ndid you mean \"tableView/1/btnMore\"?\n");
    // Nothing near: no hint.
    EXPECT_EQ(executed("tap zzz", 80),
              "error: no view \"zzz\" on the screen SampleViewController (show prints the screen, "
              "help lists the commands)\n");
    // These two commands open the picker; without it the image command would fail earlier with "no
    // image picker is open".
    executed("tap btnAttach", 80);
    executed("tap sheet/0", 80);
    const auto picture = screentest::writePicture(2, 3);
    EXPECT_EQ(executed("image /no/such/picture.png", 80),
              "error: cannot read \"/no/such/picture.png\"\nreason: No such file or directory\n");
    // The folder that holds the picture is known to exist and to be no file, which makes it a
    // ready case for the second reason.
    const auto directory = std::filesystem::path(picture).parent_path().string();
    EXPECT_EQ(executed("image " + directory, 80),
              "error: cannot read " + quoteText(directory) + "\nreason: Is a directory\n");
    // A FIFO is said to be no file at once: opening it would wait for a writer.
    const auto fifo = directory + "/picture.fifo";
    // The next check means nothing without the FIFO, so the test stops here if it cannot be made
    // and prints the system's reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    EXPECT_EQ(executed("image " + fifo, 80),
              "error: cannot read " + quoteText(fifo) + "\nreason: not a regular file\n");
    // The two entries come from opening the sheet and choosing the camera. A failed image command
    // must not answer the picker, which would add a third.
    EXPECT_EQ(sample->journal.size(), 2u);
}

// What a failed command prints at a terminal (its error, then its hint) and piped (the error
// alone); the command changes nothing.
struct HintCase {
    std::string line;
    std::string error;
    // Empty when no hint is expected; the terminal then prints the error alone.
    std::string hint;
    // The default lets a case leave this out, and empty means that the error reads the same in
    // both modes.
    std::string atTerminal = {};  // the error at a terminal, when it is not `error`
};

void expectHint(Display& display, const HintCase& c) {
    SCOPED_TRACE(c.line);
    // Each case runs twice on the same display, first as at a terminal and then as piped. The
    // command must therefore leave the screen unchanged, or the second run would meet another
    // state.
    for (int columns : {80, 0}) {
        std::ostringstream out;
        EXPECT_EQ(display.execute(c.line, out, columns), Display::Step::failed);
        // For "hunter2" the terminal gets "unknown command" without the word, while piped input
        // gets the word quoted. Where no separate text is given, c.error applies at both widths.
        const std::string& error = columns > 0 && !c.atTerminal.empty() ? c.atTerminal : c.error;
        EXPECT_EQ(out.str(),
                  "error: " + error + "\n" + (columns > 0 && !c.hint.empty() ? c.hint + "\n" : ""));
    }
}

// At a terminal, errors that left the member without a next step say what to do.
TEST_F(DisplayTest, AtATerminalMoreErrorsSayWhatToDoNext) {
    showSample();
    Display display(window);
    const std::string unknown = " (help lists the commands)";
    const HintCase cases[] = {
        // A first word that is no slip of a command's name may be a password on a line of its
        // own: a terminal does not show it again.
        {"exit", "unknown command \"exit\"" + unknown,
         "quit ends the program; so does Ctrl-D on an empty line", "unknown command" + unknown},
        {"hunter2", "unknown command \"hunter2\"" + unknown, "", "unknown command" + unknown},
        {"Tap btnSend", "unknown command \"Tap\"" + unknown, "did you mean \"tap\"?"},
        // `type` before another command as near, two letters swapped counted as one slip.
        {"typ textFieldPassword", "unknown command \"typ\"" + unknown, "did you mean \"type\"?"},
        {"tyep textFieldName ann", "unknown command \"tyep\"" + unknown, "did you mean \"type\"?"},
        {"tpa btnSend", "unknown command \"tpa\"" + unknown, "did you mean \"tap\"?"},
        {"SELECT tableView 1", "unknown command \"SELECT\"" + unknown, "did you mean \"select\"?"},
        {"image /no/such/picture.png", "no image picker is open",
         "tap btnAttach opens one (then choose where the picture comes from, if a sheet asks)"},
        {"tap tableView/1/labelTitle", "no view \"labelTitle\" in row 1 of \"tableView\"",
         "row 1 of \"tableView\" has labelRow, btnMore"},
    };
    for (const auto& c : cases) expectHint(display, c);
    // A list that loads more as its last row comes into view.
    sample->tableView->setLoadsMoreRows(true);
    const std::string more =
        "\"tableView\" has rows 0 to 4 so far; scrolling to its last row loads more "
        "(scroll tableView 4)";
    expectHint(display, {"select tableView 99", "\"tableView\" has no row 99", more});
    expectHint(display, {"tap tableView/7/btnMore", "\"tableView\" has no row 7", more});
    sample->tableView->setLoadsMoreRows(false);
    expectHint(display, {"select tableView 99", "\"tableView\" has no row 99",
                         "\"tableView\" has rows 0 to 4"});
    // While the sheet that asks where from is open, its actions.
    std::ostringstream tapped;
    // Opens the sheet for the next case. What the tap printed goes into a stream that is not
    // looked at.
    EXPECT_EQ(display.execute("tap btnAttach", tapped), Display::Step::done);
    // The sheet has to be open before the next command is judged, and execute alone does not wait
    // for that.
    runLoop();
    // The hint offers actions 0 and 2 only, because action 1 is disabled and could not be chosen.
    expectHint(display, {"image /no/such/picture.png", "no image picker is open",
                         "answer the open sheet first: tap sheet/0 \"Camera\", "
                         "tap sheet/2 \"Cancel\""});
    // Of all the cases above, only the tap on btnAttach reached the controller.
    EXPECT_EQ(sample->journal, std::vector<std::string>{"attach"});

    // A tab bar says which tabs it has; a screen with nothing that opens a picker says so.
    showTabs();
    // showTabs has replaced the fixture's window, while the display above still works on the
    // sample's, so the new window needs a display of its own.
    Display tabs(window);
    expectHint(tabs, {"tab 9", "no tab 9 (the tab bar has 2)", "the tab bar has tabs 0 to 1"});
    expectHint(tabs, {"image /no/such/picture.png", "no image picker is open",
                      "nothing on this screen opens one"});
}

// Over the tab bar, the way off a screen is the control its scene marks as closing it, and no
// other: a "Cancel order" button cancels an order.
TEST_F(DisplayTest, OnlyTheControlMarkedAsClosingTheScreenIsNamedForIt) {
    showTabs();
    auto over = std::make_shared<ViewController>();
    auto root = std::make_shared<View>(Rect{0, 0, 375, 667});
    // Placed above btnDone and with "Cancel" in both name and title, so a choice made by position
    // or by wording would pick it wrongly.
    auto cancelOrder = makeView<Button>("btnCancelOrder", Rect{20, 100, 200, 44});
    cancelOrder->setTitle("Cancel order");
    auto done = makeView<Button>("btnDone", Rect{20, 200, 200, 44});
    done->setTitle("Done");
    root->addSubview(cancelOrder);
    root->addSubview(done);
    over->setView(root);
    // Presented over the tab bar controller, which stays underneath: there is a tab bar, but not
    // on the top screen.
    window->rootViewController()->present(over, false);
    runLoop();
    Display display(window);
    expectHint(display, {"tab 1", "no tab bar on the screen",
                         "the tab bar is under this screen: close it first"});
    // Only this mark changes between the two cases, and the same display then names the button, so
    // the hint is worked out anew for each command.
    done->setClosesScreen(true);
    expectHint(display, {"tab 1", "no tab bar on the screen",
                         "the tab bar is under this screen: tap btnDone closes it"});
}

// Where no tab bar is under the top screen at all, `tab` says what brings one, in the
// application's words: closing a screen opened over another brings none.
TEST_F(DisplayTest, WhereNoTabBarIsUnderTheScreenTabSaysWhatBringsIt) {
    showSample();
    DisplayOptions options;
    // The application supplies this sentence, and it is expected word for word as the hint.
    options.tabBarHint = "signing in brings the tab bar";
    Display display(window, options);
    const HintCase noTabBar = {"tab 3", "no tab bar on the screen", options.tabBarHint};
    expectHint(display, noTabBar);
    auto over = std::make_shared<ViewController>();
    auto root = std::make_shared<View>(Rect{0, 0, 375, 667});
    auto back = makeView<Button>("btnBack", Rect{20, 100, 200, 44});
    back->setTitle("Back");
    // Although this button is marked as closing its screen, the hint must not name it, because the
    // sample screen underneath has no tab bar either.
    back->setClosesScreen(true);
    root->addSubview(back);
    over->setView(root);
    window->rootViewController()->present(over, false);
    runLoop();
    // The very same case as before the screen was presented, so the answer must not change.
    expectHint(display, noTabBar);
    // Without the application's words, the error alone.
    Display plain(window);
    std::ostringstream out;
    EXPECT_EQ(plain.execute("tab 3", out, 80), Display::Step::failed);
    EXPECT_EQ(out.str(), "error: no tab bar on the screen\n");
}

// A file that is not a picture answers the picker as it did (the same dump after it), and
// says so, piped and at a terminal; at a terminal a picture taken is named below the screen.
TEST_F(DisplayTest, AFileThatIsNotAPictureIsAnErrorAndAPictureTakenIsNamed) {
    showSample();
    // A readable regular file of the source tree. It gets past the checks that stop a missing
    // file, a folder or a FIFO, and fails only when read as a picture.
    const std::string text = (support::sourceDir() / "README.md").string();
    const std::string output = run("tap btnAttach\ntap sheet/0\nimage " + text + "\n");
    const std::string error = "error: " + quoteText(text) +
                              " is not a picture: no picture was taken (one taken before stays)\n";
    // errorLines returns lines without their newline, so the last character of the expected text
    // is cut off.
    EXPECT_EQ(errorLines(output), std::vector<std::string>{error.substr(0, error.size() - 1)});
    const std::string after = withLine(sampleDump, "label labelStatus \"Ready\"",
                                       "label labelStatus \"picked no picture\"");
    // The dump must follow the error directly, so nothing stands between them in piped output. The
    // status line shows that the picker was answered, with no picture, instead of staying open.
    EXPECT_TRUE(output.ends_with(error + after)) << output;

    const std::string picture = screentest::writePicture(2, 3);
    Display display(window);
    for (int columns : {80, 0}) {
        std::ostringstream out;
        for (const char* line : {"tap btnAttach", "tap sheet/0"}) {
            EXPECT_EQ(display.execute(line, out, columns), Display::Step::done) << line;
            // The sheet, and then the picker, must have opened before the next line addresses it.
            runLoop();
        }
        // The picture is taken at both widths, but only the terminal is told; piped output stays
        // empty apart from its dumps.
        EXPECT_EQ(display.execute("image " + picture, out, columns), Display::Step::done);
        EXPECT_EQ(out.str(), columns > 0 ? "picture taken: " + quoteText(picture) + " (png 2x3)\n"
                                         : std::string())
            << columns;
        runLoop();
        // The status changes once the loop has delivered the picked picture to the controller, so
        // it is read only after the loop has run.
        EXPECT_EQ(sample->labelStatus->text(), "picked png 2x3");
    }
}

// With --bail, piped input ends at the first command that fails: its error, the dump, status 1.
TEST_F(DisplayTest, BailStopsAtTheFirstFailedCommand) {
    showSample();
    // The last line would succeed if it were reached, so an empty journal at the end shows that
    // reading stopped at the second.
    std::istringstream in("show\ntap btnNope\ntap btnSend\n");
    std::ostringstream out;
    DisplayOptions options;
    options.bail = true;
    EXPECT_EQ(Display::run(window, in, out, options), 1);
    // The first screen, the dump after show, then the error and one more dump: the failed command
    // still gets its dump before the program ends.
    EXPECT_EQ(out.str(), sampleDump + sampleDump +
                             "error: no view \"btnNope\" on the screen SampleViewController (show "
                             "prints the screen, help lists the commands)\n" +
                             sampleDump);
    EXPECT_TRUE(sample->journal.empty());
}

TEST_F(DisplayTest, BlankLinesAndCommentsAreNoCommands) {
    showSample();
    // Two dumps in all: the first screen and the one for show. The carriage returns are dropped
    // with the line end, so "show\r" is still the command show.
    EXPECT_EQ(run("\n   \n# a comment\r\nshow\r\n"), sampleDump + sampleDump);
}

// A piped line is at most Display::longestLine bytes: a longer one is an error and is not run,
// and the next line runs; a line of the bound itself is taken.
TEST_F(DisplayTest, APipedLineLongerThanTheBoundIsAnError) {
    showSample();
    const std::string typed = "type textFieldName ";
    // Filled up to exactly the bound, counting the command and the identifier but not the newline.
    const std::string longest = typed + std::string(Display::longestLine - typed.size(), 'y');
    const std::string output =
        run(std::string(Display::longestLine + 1, 'x') + "\ntap btnSend\n" + longest + "\n");
    const auto errors = errorLines(output);
    ASSERT_EQ(errors.size(), 1u);
    // The expected text has fewer than 100 characters, so the cut hides no difference; it only
    // keeps a failure from printing a line of a megabyte.
    EXPECT_EQ(errors[0].substr(0, 100),
              "error: line too long (more than 1048576 bytes): dropped up to its newline");
    // The first screen, then one dump each for the dropped line, the tap and the long text.
    EXPECT_EQ(countDumps(output), 4);
    EXPECT_EQ(sample->journal.front(), "send");
    // The whole text has arrived, so a line at the bound is neither refused nor cut short.
    EXPECT_EQ(sample->textFieldName->text().size(), Display::longestLine - typed.size());
}

TEST_F(DisplayTest, QuitStopsReadingWithoutAnotherDump) {
    showSample();
    // The single dump is the one printed before the first line is read. The tap after quit is
    // never run.
    EXPECT_EQ(run("quit\ntap btnSend\n"), sampleDump);
    EXPECT_TRUE(sample->journal.empty());
}

// What the word under the cursor completes to, by the words before it.
TEST(CompletionTest, CommandsFirstThenViewsAndFilesOnlyForImage) {
    using Word = ScreenCommand::Word;
    // Each text is what stands before the word being completed, so the space at its end matters:
    // it means that the earlier words are finished. A picture's path runs to the end of the line,
    // so a space inside it does not start a new word.
    const std::pair<const char*, Word> cases[] = {
        {"", Word::command},
        {"  ", Word::command},
        {"tap ", Word::view},
        {"type ", Word::view},
        {"select ", Word::view},
        {"scroll ", Word::view},
        {"segment ", Word::view},
        {"pick ", Word::view},
        {"tap btnSend ", Word::other},
        {"type textFieldName ", Word::other},
        {"pick pickerColor ", Word::other},
        {"image ", Word::file},
        {"image /tmp/my pictures/", Word::file},
        {"help ", Word::command},
        {"help tap ", Word::other},
        {"tab ", Word::other},
        {"wait ", Word::other},
        {"show ", Word::other},
        {"frobnicate ", Word::other},
    };
    for (const auto& [before, word] : cases)
        EXPECT_EQ(ScreenCommand::wordAfter(before), word) << '"' << before << '"';
    // The full list is compared in order, so a new command has to be added here at its place.
    EXPECT_EQ(ScreenCommand::names(),
              (std::vector<std::string>{"tap", "type", "select", "scroll", "segment", "pick", "tab",
                                        "image", "wait", "show", "help", "quit"}));
}

// What of a screen a terminal shows when the screen is taller than the terminal.
std::string numberedLines(int count, const std::string& word = "line") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += word + " " + std::to_string(i) + "\n";
    return text;
}

TEST(PagerTest, AScreenThatFitsIsShownAsItIs) {
    Pager pager;
    const std::string screen = numberedLines(4);
    // Four lines, the message and the prompt's row fill the six rows exactly, so no status line is
    // needed.
    EXPECT_EQ(pager.frame(screen, "error: x\n", 6, 80), screen + "error: x\n");
    // With nothing outside the window, paging has no effect.
    pager.page(1);
    EXPECT_EQ(pager.frame(screen, "", 6, 80), screen);
    EXPECT_EQ(pager.frame(screen, "", 0, 0), screen);  // a size not known
}

TEST(PagerTest, ATallScreenIsShownAWindowAtATimeAboveTheMessageAndThePrompt) {
    Pager pager;
    const std::string screen = numberedLines(10);
    // Six rows: three lines, where they are, the message, and the prompt's row.
    const std::string first =
        "line 1\nline 2\nline 3\n-- lines 1-3 of 10, more below (Page Up, Page Down) --\n";
    EXPECT_EQ(pager.frame(screen, "error: x\n", 6, 80), first + "error: x\n");
    pager.page(1);
    EXPECT_EQ(pager.frame(screen, "error: x\n", 6, 80),
              "line 4\nline 5\nline 6\n-- lines 4-6 of 10, more below (Page Up, Page Down) "
              "--\nerror: x\n");
    // A redraw keeps the place (seven rows: five lines); paging stops at either end, and the
    // status line says no more below at the end.
    EXPECT_EQ(pager.frame(screen, "", 7, 80),
              "line 4\nline 5\nline 6\nline 7\nline 8\n-- lines 4-8 of 10, more below (Page Up, "
              "Page Down) --\n");
    pager.page(5);
    EXPECT_EQ(pager.frame(screen, "", 7, 80),
              "line 6\nline 7\nline 8\nline 9\nline 10\n-- lines 6-10 of 10 (Page Up, Page Down) "
              "--\n");
    pager.page(-1);
    const std::string topFive =
        "line 1\nline 2\nline 3\nline 4\nline 5\n-- lines 1-5 of 10, more "
        "below (Page Up, Page Down) --\n";
    EXPECT_EQ(pager.frame(screen, "", 7, 80), topFive);
    // One page down and three up without a frame in between end at the top, so the start is held
    // there as well.
    pager.page(1);
    pager.page(-3);
    EXPECT_EQ(pager.frame(screen, "", 7, 80), topFive);
    pager.page(1);
    // Going to the top also undoes the page asked for just before it.
    pager.toTop();
    EXPECT_EQ(pager.frame(screen, "error: x\n", 6, 80), first + "error: x\n");
}

TEST(PagerTest, ALineWiderThanTheTerminalTakesTheRowsItWrapsTo) {
    Pager pager;
    // 25 characters (the accented letter counts once) at 20 columns: two rows. Four rows: two
    // for lines, the status line and the prompt's.
    const std::string wide = "caf\xc3\xa9 " + std::string(20, 'x') + "\n";
    const std::string screen = "top\n" + wide + numberedLines(5);
    // The first line takes one of the two rows, and the next needs both, so it is held back whole
    // rather than shown in part. The count in the status line is of lines, not rows: 1 + 1 + 5 =
    // 7.
    EXPECT_EQ(pager.frame(screen, "", 4, 20), "top\n-- lines 1-1 of 7 --\n");
    pager.page(1);
    EXPECT_EQ(pager.frame(screen, "", 4, 20), wide + "-- lines 2-2 of 7 --\n");
    // One row more than before, and the line after the wide one fits as well.
    EXPECT_EQ(pager.frame(screen, "", 5, 20), wide + "line 1\n-- lines 2-3 of 7 --\n");
    // A line taller than the window alone shows the rows that fit.
    Pager tall;
    // 45 characters need three rows of 20, and only two are free, so the first 40 are shown.
    // Without this cut such a line could not be shown at all.
    EXPECT_EQ(tall.frame(std::string(45, 'y') + "\nend\n", "", 4, 20),
              std::string(40, 'y') + "\n-- lines 1-1 of 2 --\n");
}

// The status line takes one row at any width: the parts that do not fit are left out from the
// last (the note, the keys, then "more below"), so a narrow terminal keeps the window's lines.
TEST(PagerTest, TheStatusLineTakesOneRow) {
    // The widths sit on the edges. The full line has 79 characters, so at 78 the note goes; the
    // bare count with its dashes has 21, so at 20 the dashes go; at 10 the text itself is cut.
    const struct {
        int columns;
        const char* status;
    } cases[] = {
        {79, "-- lines 1-3 of 10, more below (Page Up, Page Down); help lists the commands --"},
        {78, "-- lines 1-3 of 10, more below (Page Up, Page Down) --"},
        {40, "-- lines 1-3 of 10, more below --"},
        {21, "-- lines 1-3 of 10 --"},
        {20, "lines 1-3 of 10"},
        {10, "lines 1-3 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        Pager pager;
        pager.setNote("help lists the commands");
        // Five rows leave three for lines at each width, which holds only as long as the status
        // line never wraps.
        EXPECT_EQ(pager.frame(numberedLines(10), "", 5, c.columns),
                  numberedLines(3) + c.status + "\n");
    }
}

// A toast, a busy indicator and an open sheet or alert are over the screen: when the screen is
// paged they are drawn below the status line, whichever lines the window shows.
TEST(PagerTest, WhatIsOverTheScreenStaysInSightWhereverTheWindowIs) {
    // Puts lines that lie over the screen between ordinary ones. The toast inside a row is
    // indented and belongs to that row, so it must stay with the table and not move below the
    // status line.
    const std::string screen = "screen S\n" + numberedLines(3) + "toast \"Sent\"\n" +
                               numberedLines(3, "more") + "busy activityIndicator \"\"\n" +
                               "table tableView rows 1\n"
                               "  row 0 \"x\"\n"
                               "      toast \"in a row\"\n"
                               "sheet \"Pick\"\n"
                               "  message \"From where?\"\n"
                               "  action 0 \"Camera\"\n"
                               "opened \"https://example.org\"\n";
    // The five lines taken out of the sixteen, in their old order; the sheet brings its indented
    // lines along. The remaining 11 are what the status line counts.
    const std::string over =
        "toast \"Sent\"\n"
        "busy activityIndicator \"\"\n"
        "sheet \"Pick\"\n"
        "  message \"From where?\"\n"
        "  action 0 \"Camera\"\n";
    Pager pager;
    // It all fits: as it is.
    EXPECT_EQ(pager.frame(screen, "error: x\n", 40, 80), screen + "error: x\n");
    // Twelve rows: five over the screen, the message, the prompt, the status line, four lines.
    EXPECT_EQ(pager.frame(screen, "error: x\n", 12, 80),
              "screen S\nline 1\nline 2\nline 3\n-- lines 1-4 of 11, more below (Page Up, Page "
              "Down) --\n" +
                  over + "error: x\n");
    pager.page(5);
    EXPECT_EQ(pager.frame(screen, "error: x\n", 12, 80),
              "table tableView rows 1\n  row 0 \"x\"\n      toast \"in a row\"\nopened "
              "\"https://example.org\"\n-- lines 8-11 of 11 (Page Up, Page Down) --\n" +
                  over + "error: x\n");
}

// The first screen's status line names help, also when everything fits.
TEST(PagerTest, ANoteGoesOnTheStatusLine) {
    Pager pager;
    pager.setNote("help lists the commands");
    // When all fits, the status line is drawn for the note alone, between the screen and the
    // message.
    EXPECT_EQ(pager.frame(numberedLines(2), "error: x\n", 6, 80),
              numberedLines(2) + "-- help lists the commands --\nerror: x\n");
    EXPECT_EQ(pager.frame(numberedLines(10), "", 6, 80),
              numberedLines(4) +
                  "-- lines 1-4 of 10, more below (Page Up, Page Down); help lists the commands "
                  "--\n");
    // An empty note takes the status line away again.
    pager.setNote({});
    EXPECT_EQ(pager.frame(numberedLines(2), "", 6, 80), numberedLines(2));
}

// Help's text is paged after the screen, and a frame that cannot hold both starts with it.
TEST(PagerTest, TheTextToReadIsPagedAfterTheScreenFromItsFirstLine) {
    Pager pager;
    const std::string screen = numberedLines(6, "screen");
    const std::string reading = numberedLines(6, "help");
    // Both parts fit in the window, so they are simply joined and nothing is paged.
    EXPECT_EQ(pager.frame(numberedLines(1, "screen"), numberedLines(2, "help"), "", 6, 80),
              numberedLines(1, "screen") + numberedLines(2, "help"));
    pager.toReading();
    EXPECT_EQ(pager.frame(screen, reading, "", 6, 80),
              "help 1\nhelp 2\nhelp 3\nhelp 4\n-- lines 7-10 of 12, more below (Page Up, Page "
              "Down) --\n");
    pager.page(-1);
    EXPECT_EQ(pager.frame(screen, reading, "", 6, 80),
              "screen 3\nscreen 4\nscreen 5\nscreen 6\n-- lines 3-6 of 12, more below (Page Up, "
              "Page Down) --\n");
}

// Completions are listed as a shell lists file names: down the columns, then across.
TEST(PagerTest, ItemsAreListedInColumns) {
    const std::vector<std::string> items = {"btnLeft", "btnRight", "labelAmount", "viewHolder",
                                            "upgradeHistory/"};
    // A column is as wide as the longest item plus two spaces, here 15 + 2 = 17. Five columns need
    // 4 * 17 + 15 = 83 characters, which fit in 100.
    EXPECT_EQ(Pager::inColumns(items, 100),
              "btnLeft          btnRight         labelAmount      viewHolder       "
              "upgradeHistory/\n");
    // Five columns no longer fit, so there are two rows, and filling downwards uses three columns
    // for the five items.
    EXPECT_EQ(Pager::inColumns(items, 80),
              "btnLeft          labelAmount      upgradeHistory/\n"
              "btnRight         viewHolder\n");
    EXPECT_EQ(Pager::inColumns(items, 40),
              "btnLeft          viewHolder\n"
              "btnRight         upgradeHistory/\n"
              "labelAmount\n");
    // Narrower than the longest item: one item a row, and none is cut.
    EXPECT_EQ(Pager::inColumns(items, 10),
              "btnLeft\nbtnRight\nlabelAmount\nviewHolder\nupgradeHistory/\n");
    EXPECT_EQ(Pager::inColumns({}, 80), "");
}

// At a terminal, help is wrapped to its width; piped, it reads as written, with --bail named.
TEST(HelpTextTest, IsWrappedToTheTerminalsWidth) {
    // The empty verb asks for the whole help text, the others for the help of one command.
    for (const char* verb : {"", "tap", "type", "quit"}) {
        for (int columns : {30, 60, 80}) {
            const std::string text = ScreenCommand::help(verb, columns);
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);)
                EXPECT_LE(line.size(), static_cast<std::size_t>(columns))
                    << '"' << verb << "\" at " << columns << ": " << line;
            // The same words as written.
            auto words = [](const std::string& t) {
                // Splits at any white space, so two texts compare equal when they differ only in
                // line breaks and indentation. Wrapping must not lose, add or split a word.
                std::istringstream in(t);
                std::vector<std::string> all;
                for (std::string word; in >> word;) all.push_back(word);
                return all;
            };
            // The same words as on a terminal wide enough for any line.
            EXPECT_EQ(words(text), words(ScreenCommand::help(verb, 1000)))
                << verb << " " << columns;
        }
    }
    // Without arguments help gives the piped form, where this line is not wrapped.
    EXPECT_NE(ScreenCommand::help().find("  tap ID                  tap a button or a view that "
                                         "responds to taps\n"),
              std::string::npos);
    EXPECT_NE(ScreenCommand::help().find("member-app --bail"), std::string::npos);
}

// At a terminal help names the keys and the hidden prompt, and leaves out --bail, which only
// piped input knows; piped, it has no keys.
TEST(HelpTextTest, AtATerminalNamesTheKeys) {
    const std::string piped = ScreenCommand::help();
    const std::string terminal = ScreenCommand::help("", 80);
    // Each entry begins with a newline and its indentation, so the key has to stand at the start
    // of a line of its own.
    for (const char* key :
         {"\n  Page Up, Page Down      page ", "\n  Tab                     complete ",
          "\n  Up, Down                the lines run before", "\n  Ctrl-L                  draw ",
          "\n  Ctrl-C                  drop ", "\n  Ctrl-D                  on an empty line, end ",
          "\n  Ctrl-Z                  suspend "}) {
        EXPECT_NE(terminal.find(key), std::string::npos) << key << terminal;
        EXPECT_EQ(piped.find(key), std::string::npos) << key;
    }
    // The newline inside the expected text is where the wrapping at 80 columns breaks the
    // sentence.
    EXPECT_NE(terminal.find("on a prompt of its own, hidden\nfor a secure field (a password)"),
              std::string::npos)
        << terminal;
    EXPECT_EQ(terminal.find("--bail"), std::string::npos) << terminal;
    // The commands as piped help lists them.
    const auto commandsEnd = piped.find("ID names a view");
    EXPECT_EQ(terminal.substr(0, commandsEnd), piped.substr(0, commandsEnd));
}

// Texts of the dump and of quoted arguments.
struct QuoteCase {
    const char* text;
    const char* quoted;
};

class QuotingTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuotingTest, QuotesAndReadsBack) {
    const auto& c = GetParam();
    // Checked in both directions: quoting gives exactly this form, and reading that form gives the
    // text back byte for byte.
    EXPECT_EQ(quoteText(c.text), c.quoted);
    EXPECT_EQ(unquoteText(c.quoted), std::optional<std::string>(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QuotingTest,
    ::testing::Values(
        QuoteCase{"", "\"\""}, QuoteCase{"plain text", "\"plain text\""},
        QuoteCase{"two\nlines", "\"two\\nlines\""}, QuoteCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
        QuoteCase{"back\\slash", "\"back\\\\slash\""}, QuoteCase{"cr\r tab\t", "\"cr\\r tab\\t\""},
        QuoteCase{"\x1b[2Jbell\x07", "\"\\x1b[2Jbell\\x07\""},
        QuoteCase{"caf\xc3\xa9 | \xe2\x82\xac", "\"caf\xc3\xa9 | \xe2\x82\xac\""},
        // Bytes that are not UTF-8: stray, cut short, overlong, a surrogate.
        QuoteCase{"a\xff\x80z", "\"a\\xff\\x80z\""}, QuoteCase{"end\xe2\x82", "\"end\\xe2\\x82\""},
        QuoteCase{"\xc0\xaf\xe0\x80\xaf", "\"\\xc0\\xaf\\xe0\\x80\\xaf\""},
        QuoteCase{"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
        QuoteCase{"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},
        QuoteCase{"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        // Characters that reorder or hide text, and C1 controls.
        QuoteCase{"abc\xe2\x80\xae"
                  "def",
                  "\"abc\\u{202E}def\""},
        QuoteCase{"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
                  "\"\\u{202A}\\u{202B}\\u{202C}\\u{202D}\""},
        QuoteCase{"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
                  "\"\\u{2066}\\u{2067}\\u{2068}\\u{2069}\""},
        QuoteCase{"\xe2\x80\x8e\xe2\x80\x8f", "\"\\u{200E}\\u{200F}\""},
        QuoteCase{"\xc2\x9b"
                  "2J\xc2\x85",
                  "\"\\u{009B}2J\\u{0085}\""},
        // Their neighbours print as they are.
        QuoteCase{"\xe2\x80\xaf\xe2\x81\xa5\xc2\xa0", "\"\xe2\x80\xaf\xe2\x81\xa5\xc2\xa0\""}));

TEST(QuotingRulesTest, ReadsCodePointEscapes) {
    // One code point for each length of UTF-8, from one byte to four. The hex digits may be in
    // either case.
    EXPECT_EQ(unquoteText("\"\\u{41}\\u{e9}\\u{20AC}\\u{1F600}\""),
              std::optional<std::string>("A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
    // No digits, a value above 10FFFF, a surrogate, no braces, seven digits, a missing brace and a
    // digit that is not hex: each makes the whole text unreadable, not just the escape.
    for (const char* bad : {"\"\\u{}\"", "\"\\u{110000}\"", "\"\\u{D800}\"", "\"\\u202E\"",
                            "\"\\u{1234567}\"", "\"\\u{12\"", "\"\\u{12g}\""})
        EXPECT_EQ(unquoteText(bad), std::nullopt) << bad;
}

TEST(QuotingRulesTest, RejectsMalformedQuotedTextAndMasksCharacters) {
    // In "end\" the last quote is escaped, so the text never closes; in "a"b" a bare quote stands
    // inside. An unknown escape and \x with fewer than two hex digits are refused as well.
    for (const char* bad :
         {"\"", "\"open", "plain", "\"a\"b\"", "\"end\\\"", "\"\\q\"", "\"\\x4\"", "\"\\xzz\""})
        EXPECT_EQ(unquoteText(bad), std::nullopt) << bad;
    // Text without quotes is taken as it is, with its trailing space. Quotes are removed when
    // present, and the spaces inside them are kept.
    EXPECT_EQ(argumentText("as it stands "), std::optional<std::string>("as it stands "));
    EXPECT_EQ(argumentText("\" padded \""), std::optional<std::string>(" padded "));
    EXPECT_EQ(maskText(""), "");
    EXPECT_EQ(maskText("abc"), "***");
    // One star for each character, not each byte: these eight bytes are five characters.
    EXPECT_EQ(maskText("p\xc3\xa4ss\xe2\x82\xac"), "*****");
}

}  // namespace
