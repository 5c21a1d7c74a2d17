/*
 * Drives the sample screens through ScreenDriver and checks the result from two sides: what the
 * driver reports as shown, and what the controller recorded in its journal and outlets. Most tests
 * start with showSample, which keeps the controller in the fixture so that both sides are at hand.
 * A failed driver step throws ScreenError, which failure() turns into a string to compare, whereas
 * command() returns its message. Background work waits on gates that a test opens when it is ready
 * and that TearDown opens in any case. The last test plays one script through Display::run and
 * again through command(), and expects the same text from both.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenTestScene.h"
#include "UiTestFixture.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"
#include "platform/display/Display.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/ScreenDriver.h"

using namespace platform;
using screentest::SampleViewController;
using support::ScreenDriver;
using support::ScreenError;

namespace {

class DriverTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        screentest::registerScenes();
    }
    void TearDown() override {
        // Gates open before the base class tears down, so that a worker still blocked in wait()
        // can finish. A test that reached its end has opened its gate already, so opening one
        // twice has to be harmless.
        for (const auto& gate : gates) gate->open();  // however the test ended
        UiTest::TearDown();
    }

    // A gate for background work that the test opens when it chooses.
    std::shared_ptr<screentest::Gate> gate() {
        // emplace_back returns a reference to the stored pointer, and returning by value copies
        // it: the test and the fixture share the gate.
        return gates.emplace_back(std::make_shared<screentest::Gate>());
    }

    ScreenDriver showSample() {
        sample = Storyboard::instantiate<SampleViewController>(screentest::storyboard, "sample");
        return ScreenDriver::show(sample);
    }

    // The message of the ScreenError the step throws ("" when it throws none).
    template <class Step>
    static std::string failure(Step step) {
        // Only ScreenError is caught; another exception passes through and fails the test. A step
        // that throws nothing yields "", so comparing with an expected message also fails when the
        // error never came.
        try {
            step();
        } catch (const ScreenError& error) {
            return error.what();
        }
        return {};
    }

    // Null until showSample runs; the tab bar test never sets it.
    std::shared_ptr<SampleViewController> sample;
    std::vector<std::shared_ptr<screentest::Gate>> gates;
};

TEST_F(DriverTest, FindsViewsOfTheTopScreenAsTheDisplayNamesThem) {
    auto screen = showSample();
    EXPECT_EQ(screen.screenName(), "SampleViewController");
    EXPECT_EQ(screen.topController<SampleViewController>(), sample);
    EXPECT_EQ(screen.find<Button>("btnSend"), sample->btnSend);
    // The path names the row by its index and then a view inside that row's cell. Pointers are
    // compared, so the driver must reach the very same view, not one that looks alike.
    EXPECT_EQ(
        screen.view("tableView/1/labelRow"),
        std::static_pointer_cast<screentest::RowCell>(sample->tableView->cellForRowAt(IndexPath(1)))
            ->labelRow);
    EXPECT_EQ(screen.text("tableView/1/labelRow"), "Beta");
    // text() gives what the display shows, so a password comes back masked; the stored text is
    // read from the field itself.
    EXPECT_EQ(screen.text("textFieldPassword"), "***");
    EXPECT_EQ(screen.text("labelStatus"), "Ready");
    EXPECT_TRUE(screen.isShowing("labelLink"));
    // Hidden, unknown and scrolled-away views all answer false here, where view() or tap() would
    // throw.
    EXPECT_FALSE(screen.isShowing("labelSecret"));
    EXPECT_FALSE(screen.isShowing("btnMissing"));
    EXPECT_FALSE(screen.isShowing("tableView/3/labelRow"));  // not scrolled into view
}

TEST_F(DriverTest, AFailedLookupFailsWithTheReasonAndTheScreen) {
    auto screen = showSample();
    const std::string missing = failure([&] { screen.view("btnMissing"); });
    // rfind from position 0 can match only at the start, so a result of 0 means the message begins
    // with this text; the rest of the dump is left open.
    EXPECT_EQ(
        missing.rfind("no view \"btnMissing\" on the screen SampleViewController (show prints the "
                      "screen, help lists the commands)\n--- screen ---\n"
                      "screen SampleViewController\n",
                      0),
        0u)
        << missing;
    EXPECT_NE(missing.find("label labelStatus \"Ready\"\n"), std::string::npos);
    // The cut keeps just the first line with its newline: 28 characters and the line feed make 29.
    // The screen dump follows it.
    EXPECT_EQ(failure([&] { screen.tap("labelSecret"); }).substr(0, 29),
              "view \"labelSecret\" is hidden\n");
    EXPECT_EQ(failure([&] { screen.find<TextField>("btnSend"); }).substr(0, 34),
              "view \"btnSend\" is not a TextField\n");
    EXPECT_EQ(
        failure([&] { screen.topController<screentest::FirstTabViewController>(); }).substr(0, 47),
        "the top screen is not a FirstTabViewController\n");
    // None of the failed steps got as far as the controller.
    EXPECT_TRUE(sample->journal.empty());
}

TEST_F(DriverTest, TheVerbsActAsTheMember) {
    auto screen = showSample();
    // Order matters near the end: row 4 can be tapped only after the scroll has brought it into
    // view.
    screen.type("textFieldName", "Ann")
        .type("textFieldPassword", "secret")
        .tap("btnSend")
        .segment("segmentFilter", 1)
        .pick("pickerColor", 0, 1)
        .select("tableView", 2)
        .tap("tableView/0/btnMore")
        .tap("labelLink")
        .scroll("tableView", 4)
        .tap("tableView/4/btnMore");
    // Ten verbs leave nine entries, as scrolling records nothing. The password is logged by its
    // length, 6 for "secret".
    EXPECT_EQ(sample->journal,
              (std::vector<std::string>{"name Ann", "password 6", "send", "segment 1", "pick 0 1",
                                        "select 2", "more 0", "link", "more 4"}));
    EXPECT_EQ(screen.text("labelStatus"), "Sent to Ann");
    EXPECT_EQ(screen.text("textFieldPassword"), "******");
    EXPECT_EQ(sample->textFieldPassword->text(), "secret");
    // Row 3 starts out of view, so the scroll to row 4 adds 3 and 4, and no row is reported twice.
    EXPECT_EQ(sample->displayed, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(sample->tableView->indexPathForSelectedRow(), std::optional<IndexPath>(IndexPath(2)));
}

TEST_F(DriverTest, TheToastFadesAsTheManualClockAdvances) {
    auto screen = showSample();
    screen.tap("btnSend");
    EXPECT_EQ(screen.text("toast"), "Sent");
    // The two steps bracket the fade: the toast still shows at 3.9 seconds and is gone at 4.1.
    screen.advance(3.9);
    EXPECT_TRUE(screen.isShowing("toast"));
    screen.advance(0.2);
    EXPECT_FALSE(screen.isShowing("toast"));
    EXPECT_EQ(screen.dump().find("toast"), std::string::npos);
}

TEST_F(DriverTest, AdvanceNeedsAManualClock) {
    // advance moves the shared main loop's clock by hand, which a system clock does not allow.
    MainLoop::shared().setClock(std::make_shared<SystemClock>());
    auto screen = showSample();
    EXPECT_NE(failure([&] { screen.advance(1); }).find("advance needs a manual clock"),
              std::string::npos);
}

TEST_F(DriverTest, SettleWaitsForBackgroundWork) {
    auto screen = showSample();
    auto load = gate();
    // The gate is set before the tap, so the load cannot finish before the "Loading..." checks.
    sample->loadGate = load;
    screen.tap("btnLoad");
    EXPECT_EQ(screen.text("labelStatus"), "Loading...");
    EXPECT_TRUE(screen.isShowing("activityIndicator"));
    EXPECT_FALSE(MainLoop::shared().isQuiescent()) << "the held-back load counts as activity";
    // The gate is still shut, so this times out however fast the machine is; the 20 ms only bound
    // the wait.
    const std::string busy = failure([&] { screen.settle(std::chrono::milliseconds(20)); });
    EXPECT_NE(busy.find("did not become quiescent within 20 ms"), std::string::npos) << busy;
    EXPECT_EQ(screen.text("labelStatus"), "Loading...");

    load->open();
    // Opening the gate only lets the worker go on; settle runs the main loop until the result has
    // reached the label.
    screen.settle();
    EXPECT_EQ(MainLoop::shared().activity(), 0);
    EXPECT_EQ(screen.text("labelStatus"), "Loaded");
    EXPECT_FALSE(screen.isShowing("activityIndicator"));
}

TEST_F(DriverTest, WaitsUntilAViewShows) {
    auto screen = showSample();
    // Background work that reveals the hidden view through the main queue once let through.
    auto reveal = gate();
    // The worker holds the view weakly, so a late block neither keeps the view alive nor touches
    // one that is gone.
    std::weak_ptr<View> secret = sample->viewSecret;
    Queue::global().async([reveal, secret] {
        reveal->wait();
        Queue::main().async([secret] {
            if (auto view = secret.lock()) view->setHidden(false);
        });
    });
    const std::string never =
        failure([&] { screen.waitUntilShowing("labelSecret", std::chrono::milliseconds(30)); });
    // The timeout message carries the reason the lookup last failed, here that the view is hidden.
    EXPECT_EQ(
        never.rfind(
            "view \"labelSecret\" did not show within 30 ms: view \"labelSecret\" is hidden", 0),
        0u)
        << never;

    reveal->open();
    // This holds however far the worker has got, since its block on the main queue waits for this
    // thread to run the loop.
    EXPECT_FALSE(screen.isShowing("labelSecret")) << "only the main loop can reveal it";
    screen.waitUntilShowing("labelSecret");
    EXPECT_TRUE(screen.isShowing("labelSecret"));
    EXPECT_EQ(screen.text("labelSecret"), "secret");
}

TEST_F(DriverTest, ChoosesFromTheSheetAndAnswersTheImagePicker) {
    auto screen = showSample();
    screen.tap("btnAttach");
    // An ASSERT, because the next line dereferences the sheet.
    ASSERT_NE(screen.sheet(), nullptr);
    EXPECT_EQ(screen.sheet()->title(), std::optional<std::string>("Image Selection"));
    // Sheet actions count from 0, so "sheet/2" is the third.
    EXPECT_EQ(screen.find<Button>("sheet/2")->displayText(), "Cancel");
    EXPECT_NE(failure([&] { screen.tap("btnSend"); }).find("is covered by the open sheet"),
              std::string::npos);
    screen.tap("sheet/0");
    EXPECT_EQ(screen.sheet(), nullptr);
    EXPECT_EQ(screen.screenName(), "ImagePicker");
    EXPECT_EQ(screen.topController<ImagePicker>()->sourceType(), ImagePickerSourceType::camera);
    // The sides differ, so a swap of the two would show in "4x5".
    screen.image(screentest::writePicture(4, 5));
    EXPECT_EQ(screen.screenName(), "SampleViewController");
    EXPECT_EQ(screen.text("labelStatus"), "picked png 4x5");

    // The picker's own cancel button answers it too.
    screen.tap("btnAttach").tap("sheet/0").tap("imagePickerCancel");
    EXPECT_EQ(screen.screenName(), "SampleViewController");
    EXPECT_EQ(sample->journal.back(), "picker cancelled");
}

TEST_F(DriverTest, ReportsTheAddressesTheLastVerbOpened) {
    auto screen = showSample();
    screen.tap("btnHelp");
    EXPECT_EQ(screen.openedURLs(), std::vector<std::string>{"https://example.org/help?a=\"b\""});
    // The driver's list covers the last verb alone, so this tap empties it, while the
    // application's list keeps the earlier address.
    screen.tap("labelLink");
    EXPECT_TRUE(screen.openedURLs().empty());
    EXPECT_EQ(Application::shared().openedURLs().size(), 1u);
}

TEST_F(DriverTest, SwitchesTabsAndReachesTheSelectedTabsController) {
    auto screen = ScreenDriver::show(Storyboard::instantiate(screentest::storyboard, "tabs"));
    EXPECT_EQ(screen.screenName(), "SampleTabBarController");
    // screenName gives the tab bar controller, but topController looks through it to the selected
    // tab's controller.
    EXPECT_NE(screen.topController<screentest::FirstTabViewController>(), nullptr);
    screen.tab(1);
    auto second = screen.topController<screentest::SecondTabViewController>();
    EXPECT_EQ(screen.text("collectionView/3/labelItem"), "Item 3");
    EXPECT_EQ(screen.find<CollectionView>("collectionView"), second->collectionView);
    EXPECT_FALSE(screen.isShowing("labelFirst"));
    // Tabs count from 0, so with two of them 2 is the first index out of range.
    EXPECT_NE(failure([&] { screen.tab(2); }).find("no tab 2 (the tab bar has 2)"),
              std::string::npos);
}

TEST_F(DriverTest, CommandLinesReportErrorsInsteadOfThrowing) {
    auto screen = showSample();
    EXPECT_EQ(screen.command("tap btnSend"), "");
    // The message comes without the screen dump that the thrown error carries.
    EXPECT_EQ(screen.command("tap btnMissing"),
              "no view \"btnMissing\" on the screen SampleViewController (show prints the "
              "screen, help lists the commands)");
    EXPECT_EQ(screen.command("dance"), "unknown command \"dance\" (help lists the commands)");
    // 4.5 seconds is past the toast's end, so the wait command moves the manual clock as advance
    // does.
    EXPECT_EQ(screen.command("wait 4.5"), "");
    EXPECT_FALSE(screen.isShowing("toast"));
    EXPECT_EQ(sample->journal, std::vector<std::string>{"send"});
}

// The same script through the display's piped input and through the driver gives the same
// screens and the same errors.
TEST_F(DriverTest, TheDriverAndTheDisplayAgree) {
    const std::string picture = screentest::writePicture(2, 2);
    // Some lines fail on purpose, such as the missing btnGone and the hidden labelSecret, so that
    // error texts are compared too. The doubled backslashes keep the escapes as text for the
    // command parser to decode.
    const std::vector<std::string> script{
        "type textFieldName Ann",
        "type textFieldPassword \"s\\xc3\\xa9cret\"",
        "tap btnSend",
        "tap btnGone",
        "segment segmentFilter 2",
        "pick pickerColor 0 1",
        "scroll tableView 3",
        "tap tableView/3/btnMore",
        "select tableView 0",
        "tap btnLoad",
        "tap btnHelp",
        "tap btnAttach",
        "tap sheet/0",
        "image " + picture,
        "wait 5",
        "tap labelSecret",
    };

    // Declared outside the block so that the results outlast the first run's window and
    // controller, which are let go before the second run begins.
    std::string displayed;
    std::vector<std::string> displayJournal;
    {
        auto controller =
            Storyboard::instantiate<SampleViewController>(screentest::storyboard, "sample");
        auto window = showInWindow(controller);
        std::string input;
        for (const auto& line : script) input += line + "\n";
        std::istringstream in(input);
        std::ostringstream out;
        DisplayOptions options;
        Display::run(window, in, out, options);
        displayed = out.str();
        displayJournal = controller->journal;
        window->setRootViewController(nullptr);
        runLoop();
    }

    Application::shared().reset();  // the addresses the display's run opened
    auto screen = showSample();
    // The display prints the screen once before its first command, so the driver's text starts
    // with a dump as well.
    std::string driven = screen.settle().dump();
    for (const auto& line : script) {
        if (auto error = screen.command(line); !error.empty()) driven += "error: " + error + "\n";
        // Settling before each dump lets the load started by btnLoad finish, so the text does not
        // depend on timing.
        driven += screen.settle().dump();
    }
    EXPECT_EQ(driven, displayed);
    EXPECT_EQ(sample->journal, displayJournal);
    // Equal texts could still both be wrong, so two results are checked outright: the picked
    // picture, and the opened address with its quotes escaped.
    EXPECT_NE(displayed.find("label labelStatus \"picked png 2x2\""), std::string::npos)
        << displayed;
    EXPECT_NE(displayed.find("opened \"https://example.org/help?a=\\\"b\\\"\""), std::string::npos);
}

}  // namespace
