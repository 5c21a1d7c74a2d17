// Commands reach a view only where a finger could: the view and its ancestors take touches,
// and nothing that takes touches lies in front of the centre of its part within its
// superviews.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScreenTestScene.h"
#include "UiTestFixture.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/ScreenDriver.h"

using namespace platform;
using screentest::SampleViewController;
using support::ScreenDriver;

namespace {

// One command against one change to the sample screen. A case passes when the command returns
// exactly this error and the screen's journal holds exactly these entries.
struct TouchCase {
    // Becomes part of the gtest test name, so it must be unique and made of letters, digits or
    // underscores.
    std::string name;
    // Changes the sample screen before the command.
    std::function<void(SampleViewController&)> arrange;
    std::string command;
    std::string error;                 // "" when the command goes through
    std::vector<std::string> journal;  // what the screen heard
};

// A view added in front of everything on the sample screen.
std::shared_ptr<View> cover(SampleViewController& screen, const std::string& identifier,
                            Rect frame) {
    // Returned so that a case can go on to hide it, switch it off or fill it.
    auto view = makeView<View>(identifier, frame);
    screen.view()->addSubview(view);
    return view;
}

// btnSend moved into a new container "viewBox" at `box`, at `frame` within it.
std::shared_ptr<View> boxSend(SampleViewController& screen, Rect box, Rect frame) {
    auto container = cover(screen, "viewBox", box);
    // Adding the button here takes it out of its old superview, since a view has one superview.
    // Its frame then counts from the box: a box at (0, 100) with the button at (20, 10) puts it at
    // (20, 110), where sendFrame starts.
    container->addSubview(screen.btnSend);
    screen.btnSend->setFrame(frame);
    return container;
}

// A cover with this frame lies over btnSend. Its centre, the point that decides whether a tap
// arrives, is (100, 132).
const Rect sendFrame{20, 110, 160, 44};

// gtest calls this while it registers the suite, before any SetUp(). Views must therefore be made
// inside the arrange functions, which run in the test body, and not while the table is built.
std::vector<TouchCase> touchCases() {
    return {
        {"CoveredByAViewInFront",
         [](SampleViewController& s) { cover(s, "viewCover", sendFrame); },
         "tap btnSend",
         "\"btnSend\" is covered by \"viewCover\"",
         {}},
        {"CoveredByAnUnnamedView",
         [](SampleViewController& s) { cover(s, "", sendFrame); },
         "tap btnSend",
         "\"btnSend\" is covered by an unnamed view",
         {}},
        {"ACoverIsNamedRatherThanItsSubviews",
         [](SampleViewController& s) {
             // The unnamed subview fills the cover and so lies in front of it at the centre, yet
             // the message has to name the cover.
             cover(s, "viewCover", sendFrame)->addSubview(makeView<View>("", {0, 0, 160, 44}));
         },
         "tap btnSend",
         "\"btnSend\" is covered by \"viewCover\"",
         {}},
        {"ACoverWithTouchesOff",
         [](SampleViewController& s) {
             cover(s, "viewCover", sendFrame)->setUserInteractionEnabled(false);
         },
         "tap btnSend",
         "",
         {"send"}},
        {"AHiddenCover",
         [](SampleViewController& s) { cover(s, "viewCover", sendFrame)->setHidden(true); },
         "tap btnSend",
         "",
         {"send"}},
        {"ATransparentCover",
         [](SampleViewController& s) { cover(s, "viewCover", sendFrame)->setAlpha(0); },
         "tap btnSend",
         "",
         {"send"}},
        {"ALabelInFront",
         [](SampleViewController& s) {
             // A label takes no touches by default, so the tap passes through it to the button.
             auto label = makeView<Label>("labelCover", sendFrame);
             label->setText("over");
             s.view()->addSubview(label);
         },
         "tap btnSend",
         "",
         {"send"}},
        {"ADisabledButtonInFront",
         [](SampleViewController& s) {
             auto button = makeView<Button>("btnCover", sendFrame);
             button->setEnabled(false);
             s.view()->addSubview(button);
         },
         "tap btnSend",
         "",
         {"send"}},
        {"ACoverBesideTheCentre",
         [](SampleViewController& s) {
             // Covers x 20 to 90 of the button and leaves its centre at 100 free.
             cover(s, "viewCover", {20, 110, 70, 44});
         },
         "tap btnSend",
         "",
         {"send"}},
        {"ACoverWhoseSubviewLiesOutsideIt",
         [](SampleViewController& s) {
             // The subview has the button's frame but hangs outside its 10 x 10 superview, where
             // it can take no touches, so it covers nothing.
             cover(s, "viewCover", {0, 0, 10, 10})->addSubview(makeView<View>("", sendFrame));
         },
         "tap btnSend",
         "",
         {"send"}},
        {"AViewInsideTheButton",
         [](SampleViewController& s) {
             // It fills the button, but a view inside the target does not count as a cover.
             s.btnSend->addSubview(makeView<View>("viewBadge", {0, 0, 160, 44}));
         },
         "tap btnSend",
         "",
         {"send"}},
        {"ViewsBehindTheButton",
         [](SampleViewController& s) {
             s.view()->insertSubview(makeView<View>("viewBack", sendFrame), 0);
         },
         "tap btnSend",
         "",
         {"send"}},
        {"TouchesOffOnTheButton",
         [](SampleViewController& s) { s.btnSend->setUserInteractionEnabled(false); },
         "tap btnSend",
         "\"btnSend\" does not take touches",
         {}},
        {"InAViewWithTouchesOff",
         [](SampleViewController& s) {
             // The box leaves the button where it was on the screen, so the refusal comes from the
             // container's switch and not from a new position.
             boxSend(s, {0, 100, 375, 60}, {20, 10, 160, 44})->setUserInteractionEnabled(false);
         },
         "tap btnSend",
         "\"btnSend\" does not take touches (it lies in \"viewBox\", which takes none)",
         {}},
        {"InADisabledControl",
         [](SampleViewController& s) {
             auto box = makeView<Button>("btnBox", {0, 100, 375, 60});
             box->setEnabled(false);
             s.view()->addSubview(box);
             box->addSubview(s.btnSend);
             s.btnSend->setFrame({20, 10, 160, 44});
         },
         "tap btnSend",
         "\"btnSend\" does not take touches (it lies in \"btnBox\", which takes none)",
         {}},
        {"OutsideItsSuperview",
         [](SampleViewController& s) {
             // The button starts at (20, 110) in a box of 10 x 10, so no part of it is left to
             // touch.
             boxSend(s, {0, 0, 10, 10}, sendFrame);
         },
         "tap btnSend",
         "\"btnSend\" is out of view",
         {}},
        // Within the box only x 20..100 of the button can be touched: its centre is at 60.
        {"PartlyOutsideItsSuperview",
         [](SampleViewController& s) {
             boxSend(s, {0, 100, 100, 100}, {20, 10, 160, 44});
             // This covers x 80 to 180, which includes 100, the centre of the whole button, but
             // not 60, the centre of the part that can be touched. The tap must go through.
             cover(s, "viewCover", {80, 110, 100, 44});
         },
         "tap btnSend",
         "",
         {"send"}},
        {"ATapGestureLabelCovered",
         [](SampleViewController& s) {
             cover(s, "viewCover", {20, 480, 160, 20});
         },
         "tap labelLink",
         "\"labelLink\" is covered by \"viewCover\"",
         {}},
        {"AButtonInACellCovered",
         [](SampleViewController& s) {
             // 428 is 340 + 2 x 44, with 340 the top of the cover used in the table cases below,
             // so this strip lies over row 2.
             cover(s, "viewCover", {0, 428, 375, 44});
         },
         "tap tableView/2/btnMore",
         "\"tableView/2/btnMore\" is covered by \"viewCover\"",
         {}},
        {"TypingIntoACoveredField",
         [](SampleViewController& s) {
             cover(s, "viewCover", {0, 150, 375, 50});
         },
         "type textFieldName Ann",
         "\"textFieldName\" is covered by \"viewCover\"",
         {}},
        {"SelectingInACoveredTable",
         [](SampleViewController& s) {
             cover(s, "viewCover", {0, 340, 375, 132});
         },
         "select tableView 1",
         "\"tableView\" is covered by \"viewCover\"",
         {}},
        {"ACoveredSegment",
         [](SampleViewController& s) {
             cover(s, "viewCover", {0, 240, 375, 30});
         },
         "segment segmentFilter 2",
         "\"segmentFilter\" is covered by \"viewCover\"",
         {}},
        {"ACoveredPicker",
         [](SampleViewController& s) {
             cover(s, "viewCover", {0, 276, 375, 60});
         },
         "pick pickerColor 0 2",
         "\"pickerColor\" is covered by \"viewCover\"",
         {}},
        {"APickerWithTouchesOff",
         [](SampleViewController& s) { s.pickerColor->setUserInteractionEnabled(false); },
         "pick pickerColor 0 2",
         "\"pickerColor\" does not take touches",
         {}},
        // Scrolling is not a tap: a covered list still moves.
        {"ScrollingACoveredTable",
         [](SampleViewController& s) {
             // The same cover stops "select tableView 1" above. The journal stays empty here
             // although the command succeeds.
             cover(s, "viewCover", {0, 340, 375, 132});
         },
         "scroll tableView 4",
         "",
         {}},
    };
}

// The plain TEST_F at the end shares this fixture for its SetUp(). It has no parameter, so it must
// not call GetParam().
class TouchTest : public uitest::UiTest, public ::testing::WithParamInterface<TouchCase> {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Has to come before a test body runs, because each one instantiates the "sample" scene
        // from this storyboard.
        screentest::registerScenes();
    }
};

TEST_P(TouchTest, ReachesTheViewOnlyWhereAFingerCould) {
    const TouchCase& c = GetParam();
    auto sample = Storyboard::instantiate<SampleViewController>(screentest::storyboard, "sample");
    auto screen = ScreenDriver::show(sample);
    c.arrange(*sample);
    // Lets work queued by the arrangement finish before the dump is taken; otherwise a late change
    // could pass for an effect of the command.
    screen.runUntilIdle();
    const std::string before = screen.dump();
    EXPECT_EQ(screen.command(c.command), c.error);
    EXPECT_EQ(sample->journal, c.journal);
    // A refused command must leave the screen exactly as it was. One that goes through may change
    // it, so the dumps are compared for refusals alone.
    if (!c.error.empty()) {
        EXPECT_EQ(screen.dump(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchTest, ::testing::ValuesIn(touchCases()),
                         [](const ::testing::TestParamInfo<TouchCase>& test) {
                             return test.param.name;
                         });

TEST_F(TouchTest, TheDriverListsWhatAFingerCannotReach) {
    auto sample = Storyboard::instantiate<SampleViewController>(screentest::storyboard, "sample");
    auto screen = ScreenDriver::show(sample);
    // The sample screen's disabled button is off on purpose; everything else can be reached.
    EXPECT_EQ(screen.untouchable(), std::vector<std::string>{});
    // Spans the full width from y 100 to 160, so it covers btnHelp as well as btnSend. Each entry
    // of the list is the view's identifier followed by the same words a refused command returns.
    cover(*sample, "viewCover", {0, 100, 375, 60});
    sample->pickerColor->setUserInteractionEnabled(false);
    EXPECT_EQ(screen.untouchable(),
              (std::vector<std::string>{"btnSend: \"btnSend\" is covered by \"viewCover\"",
                                        "btnHelp: \"btnHelp\" is covered by \"viewCover\"",
                                        "pickerColor: \"pickerColor\" does not take touches"}));
}

}  // namespace
