#include <gtest/gtest.h>

#include <memory>

#include "ScreenTestScene.h"
#include "UiTestFixture.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/ScreenDriver.h"

using namespace platform;
using screentest::SampleViewController;

namespace {

class ControllerLifetimeTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        screentest::registerScenes();
    }
};

// Back-references are weak, so a dismissed screen goes with everything it made once the
// loop has run: nothing it owns holds it in a cycle.
TEST_F(ControllerLifetimeTest, ADismissedScreenIsFreedWithItsCellsGesturesAndSheet) {
    auto root = std::make_shared<ViewController>();
    auto window = showInWindow(root);
    support::ScreenDriver screen(window);

    std::weak_ptr<SampleViewController> weakSample;
    std::weak_ptr<TableView> weakTable;
    std::weak_ptr<TableViewCell> weakCell;
    std::weak_ptr<GestureRecognizer> weakTap;
    std::weak_ptr<AlertController> weakAnswered;
    std::weak_ptr<AlertController> weakOpen;
    {
        auto sample =
            Storyboard::instantiate<SampleViewController>(screentest::storyboard, "sample");
        root->present(sample, false);
        screen.runUntilIdle();
        ASSERT_EQ(screen.screenName(), "SampleViewController");

        // Cells with targets on the screen, a tap gesture, a sheet answered through its
        // handler and one left open.
        screen.tap("tableView/0/btnMore").scroll("tableView", 4).tap("tableView/4/btnMore");
        screen.tap("labelLink").tap("btnSend");
        screen.tap("btnAttach");
        weakAnswered = screen.sheet();
        screen.tap("sheet/2");
        screen.tap("btnAttach");
        weakOpen = screen.sheet();
        ASSERT_EQ(sample->journal, (std::vector<std::string>{"more 0", "more 4", "link", "send",
                                                             "attach", "cancel", "attach"}));

        weakSample = sample;
        weakTable = sample->tableView;
        weakCell = sample->tableView->cellForRowAt(IndexPath(4));
        weakTap = sample->labelLink->gestureRecognizers().front();
        ASSERT_FALSE(weakCell.expired());
        ASSERT_FALSE(weakOpen.expired());

        sample->dismiss(false);
    }
    screen.runUntilIdle();
    advance(5);  // the toast's fade ends

    EXPECT_EQ(screen.screenName(), "ViewController");
    EXPECT_TRUE(weakSample.expired());
    EXPECT_TRUE(weakTable.expired());
    EXPECT_TRUE(weakCell.expired());
    EXPECT_TRUE(weakTap.expired());
    EXPECT_TRUE(weakAnswered.expired());
    EXPECT_TRUE(weakOpen.expired());
}

}  // namespace
