// The display in terminal mode on streams of its own: a command's screen is drawn at once and
// follows the program, while the next command still waits for quiet.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ScreenTestScene.h"
#include "UiTestFixture.h"
#include "platform/display/Display.h"
#include "platform/ui/Storyboard.h"

using namespace platform;
using screentest::SampleViewController;

namespace {

const std::string clearScreen = "\x1b[H\x1b[2J";

// Output that lets the held-back work go on once a frame it was given shows `text`: the work
// cannot end before the display has drawn the screen the command left.
class OpensOnFrame : public std::stringbuf {
  public:
    OpensOnFrame(std::shared_ptr<screentest::Gate> gate, std::string text)
        : gate_(std::move(gate)), text_(std::move(text)) {}

  protected:
    int sync() override {
        if (str().find(text_) != std::string::npos) gate_->open();
        return 0;
    }

  private:
    std::shared_ptr<screentest::Gate> gate_;
    std::string text_;
};

// The frames of the output, each without its clear-screen.
std::vector<std::string> framesOf(const std::string& output) {
    std::vector<std::string> frames;
    for (auto at = output.find(clearScreen); at != std::string::npos;) {
        const auto from = at + clearScreen.size();
        at = output.find(clearScreen, from);
        frames.push_back(output.substr(from, at == std::string::npos ? at : at - from));
    }
    return frames;
}

class DisplayAtOnceTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        screentest::registerScenes();
    }
};

TEST_F(DisplayAtOnceTest, ACommandsScreenIsDrawnAtOnceAndFollowsTheWorkItStarted) {
    auto sample = Storyboard::instantiate<SampleViewController>(screentest::storyboard, "sample");
    auto window = showInWindow(sample);
    auto load = std::make_shared<screentest::Gate>();
    sample->loadGate = load;

    OpensOnFrame frames(load, "label labelStatus \"Loading...\"");
    std::ostream out(&frames);
    std::istringstream in("tap btnLoad\nshow\n");
    DisplayOptions options;
    options.mode = DisplayMode::terminal;
    // Only a guard: `show` waits for the load to end, however slow the machine.
    options.settleLimit = std::chrono::seconds(60);
    EXPECT_EQ(Display::run(window, in, out, options), 0);
    EXPECT_EQ(MainLoop::shared().activity(), 0);

    // The start, the tap's screen while loading, the same screen once loaded (drawn while the
    // next command waited), and the screen after `show`.
    const auto drawn = framesOf(frames.str());
    ASSERT_EQ(drawn.size(), 4u) << frames.str();
    EXPECT_NE(drawn[0].find("label labelStatus \"Ready\"\n"), std::string::npos) << drawn[0];
    EXPECT_NE(drawn[1].find("busy activityIndicator \"\"\n"), std::string::npos) << drawn[1];
    EXPECT_NE(drawn[1].find("label labelStatus \"Loading...\"\n"), std::string::npos) << drawn[1];
    EXPECT_NE(drawn[2].find("label labelStatus \"Loaded\"\n"), std::string::npos) << drawn[2];
    EXPECT_EQ(drawn[2].find("busy activityIndicator"), std::string::npos) << drawn[2];
    EXPECT_EQ(drawn[3], drawn[2] + "\n");
    EXPECT_TRUE(drawn[2].ends_with("\n> ")) << drawn[2];
    EXPECT_EQ(sample->journal, std::vector<std::string>{"load"});
}

// Work the first screen starts as the program starts (its request at start-up) is shown at once
// too: the first frame shows the screen loading, and the next follows when the work ends. The
// settle limit is an hour; a watchdog lets the work end after a while all the same, so that a
// display waiting for quiet before its first frame fails here rather than hangs.
TEST_F(DisplayAtOnceTest, TheFirstScreenIsDrawnAtOnceWhileTheWorkItStartedIsOut) {
    auto sample = Storyboard::instantiate<SampleViewController>(screentest::storyboard, "sample");
    auto window = showInWindow(sample);
    auto load = std::make_shared<screentest::Gate>();
    sample->loadGate = load;
    sample->btnLoadClick();

    struct Watchdog {
        std::mutex mutex;
        std::condition_variable stopped;
        bool stop = false;
        bool fired = false;
    };
    auto watchdog = std::make_shared<Watchdog>();
    std::thread watching([watchdog, load] {
        std::unique_lock lock(watchdog->mutex);
        if (watchdog->stopped.wait_for(lock, std::chrono::seconds(20),
                                       [&] { return watchdog->stop; }))
            return;
        watchdog->fired = true;
        load->open();
    });
    OpensOnFrame frames(load, "label labelStatus \"Loading...\"");
    std::ostream out(&frames);
    std::istringstream in("show\n");
    DisplayOptions options;
    options.mode = DisplayMode::terminal;
    options.settleLimit = std::chrono::hours(1);
    EXPECT_EQ(Display::run(window, in, out, options), 0);
    {
        std::lock_guard lock(watchdog->mutex);
        watchdog->stop = true;
    }
    watchdog->stopped.notify_all();
    watching.join();
    EXPECT_FALSE(watchdog->fired) << "the first frame waited for the work to end";

    // The start while loading, the same screen once loaded, and the screen after `show`.
    const auto drawn = framesOf(frames.str());
    ASSERT_EQ(drawn.size(), 3u) << frames.str();
    EXPECT_NE(drawn[0].find("label labelStatus \"Loading...\"\n"), std::string::npos) << drawn[0];
    EXPECT_NE(drawn[0].find("busy activityIndicator \"\"\n"), std::string::npos) << drawn[0];
    EXPECT_NE(drawn[1].find("label labelStatus \"Loaded\"\n"), std::string::npos) << drawn[1];
    EXPECT_EQ(drawn[2], drawn[1] + "\n");
}

}  // namespace
