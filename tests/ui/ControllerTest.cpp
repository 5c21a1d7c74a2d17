/*
 * Checks the order of the controllers' life-cycle events and the presentation links between
 * screens, in a plain window and under a tab bar. The JournalControllers made by a test append
 * "name:event" entries to one shared journal, which take() reads and empties, so a test first
 * discards the events of its set-up and then looks at one transition. A transition has two halves:
 * the will-events come during the call itself, the did-events and completions when runLoop() lets
 * the loop turn. Exact lists are compared where order matters, and has() or count() where only
 * presence does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/ui/TabBarController.h"

using namespace platform;
using uitest::JournalController;
using uitest::UiTest;

namespace {

class ControllerTest : public UiTest {
  protected:
    std::shared_ptr<JournalController> make(const std::string& name) {
        return std::make_shared<JournalController>(name, journal);
    }
    // The journal since the last call.
    std::vector<std::string> take() { return std::exchange(*journal, {}); }
    static bool has(const std::vector<std::string>& events, const std::string& event) {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    // Counts by prefix, so "A:" covers every event of screen A. rfind() from position 0 can match
    // only at the start.
    static long count(const std::vector<std::string>& events, const std::string& prefix) {
        return std::count_if(events.begin(), events.end(),
                             [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }

    std::shared_ptr<std::vector<std::string>> journal =
        std::make_shared<std::vector<std::string>>();
};

TEST_F(ControllerTest, TheViewLoadsOnceOnFirstUse) {
    auto screen = make("A");
    // Asking whether the view is loaded must not load it; the first call of view() does.
    EXPECT_FALSE(screen->isViewLoaded());
    auto view = screen->view();
    EXPECT_TRUE(screen->isViewLoaded());
    EXPECT_EQ(screen->view(), view);
    screen->loadViewIfNeeded();
    // Two calls of view() and one of loadViewIfNeeded() leave a single didLoad.
    EXPECT_EQ(take(), (std::vector<std::string>{"A:didLoad"}));
    EXPECT_EQ(view->owningViewController(), screen);
    EXPECT_EQ(view->frame(), Application::shared().screenBounds());
}

TEST_F(ControllerTest, TheFirstAppearanceRunsInOrder) {
    auto root = make("A");
    auto window = showInWindow(root);
    EXPECT_EQ(take(), (std::vector<std::string>{"A:didLoad", "A:willAppear", "A:didLayout",
                                                "A:didAppear"}));
    EXPECT_EQ(root->appearanceState(), AppearanceState::appeared);
    EXPECT_EQ(root->view()->superview(), window);
    EXPECT_EQ(window->topViewController(), root);
}

TEST_F(ControllerTest, PresentingFullScreenCoversAndDismissingUncovers) {
    auto a = make("A");
    auto window = showInWindow(a);
    take();
    auto b = make("B");
    bool completed = false;
    a->present(b, true, [&] { completed = true; });
    // Still inside the turn that called present(): B has loaded, but neither screen has finished
    // its move.
    EXPECT_EQ(take(), (std::vector<std::string>{"B:didLoad", "A:willDisappear", "B:willAppear"}));
    EXPECT_FALSE(completed) << "the completion follows the did-events";
    runLoop();
    EXPECT_EQ(take(), (std::vector<std::string>{"B:didLayout", "A:didDisappear", "B:didAppear"}));
    EXPECT_TRUE(completed);
    EXPECT_EQ(b->presentingViewController(), a);
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(window->topViewController(), b);
    EXPECT_EQ(a->view()->superview(), nullptr) << "a covered screen leaves the window";

    b->dismiss(true);
    runLoop();
    const auto events = take();
    EXPECT_TRUE(has(events, "A:willAppear"));
    EXPECT_TRUE(has(events, "A:didAppear"));
    EXPECT_TRUE(has(events, "B:didDisappear"));
    // A covered screen keeps its loaded view while that is out of the window, so coming back does
    // not load it again.
    EXPECT_FALSE(has(events, "A:didLoad"));
    EXPECT_EQ(window->topViewController(), a);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->presentingViewController(), nullptr);
    EXPECT_EQ(a->view()->superview(), window);
    EXPECT_EQ(b->view()->superview(), nullptr);
}

TEST_F(ControllerTest, AScreenOverFullScreenLeavesTheOneBeneathShowing) {
    auto a = make("A");
    auto window = showInWindow(a);
    take();
    auto popup = make("P");
    // The style is set before present(), as it decides whether the screen beneath is told to
    // disappear.
    popup->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    a->present(popup, true);
    runLoop();
    popup->dismiss(true);
    runLoop();
    const auto events = take();
    // The journal was last emptied before the popup was presented, so this covers both its arrival
    // and its dismissal.
    EXPECT_EQ(count(events, "A:"), 0) << "A never left the screen";
    EXPECT_TRUE(has(events, "P:didAppear"));
    EXPECT_TRUE(has(events, "P:didDisappear"));
}

TEST_F(ControllerTest, PresentingFromACoveredScreenStacksOnTop) {
    auto a = make("A");
    auto window = showInWindow(a);
    auto b = make("B");
    a->present(b, true);
    runLoop();
    auto splash = make("S");
    a->present(splash, true);  // a reply reaching the covered screen restarts the session
    runLoop();

    EXPECT_EQ(window->topViewController(), splash);
    // The presenter is the screen on top at that moment, not the one present() was called on: the
    // call on A is carried out by B.
    EXPECT_EQ(splash->presentingViewController(), b);
    EXPECT_EQ(window->presentationStack(),
              (std::vector<std::shared_ptr<ViewController>>{a, b, splash}));
    EXPECT_EQ(splash->appearanceState(), AppearanceState::appeared);
    EXPECT_EQ(b->appearanceState(), AppearanceState::disappeared);
}

TEST_F(ControllerTest, DismissRemovesTheScreenAndEverythingAboveIt) {
    auto a = make("A");
    auto window = showInWindow(a);
    auto b = make("B"), c = make("C"), d = make("D");
    a->present(b, false);
    b->present(c, false);
    c->present(d, false);
    // Three presentations are made before the loop turns once; the stack must still come out as A,
    // B, C, D.
    runLoop();
    take();

    int completions = 0;
    b->dismiss(true, [&] { ++completions; });
    runLoop();
    const auto events = take();
    EXPECT_EQ(window->presentationStack(), (std::vector<std::shared_ptr<ViewController>>{a}));
    // D was the screen showing, so it gets the disappearing events although dismiss() was called
    // on B.
    EXPECT_TRUE(has(events, "D:willDisappear"));
    EXPECT_TRUE(has(events, "D:didDisappear"));
    EXPECT_TRUE(has(events, "A:willAppear"));
    EXPECT_TRUE(has(events, "A:didAppear"));
    // One dismissal runs its completion once, even though three screens go.
    EXPECT_EQ(completions, 1);
    // The links are cleared in both directions on each removed screen, including C, which was
    // dismissed from below and had one above it.
    for (const auto& gone : {b, c, d}) {
        EXPECT_EQ(gone->presentingViewController(), nullptr);
        EXPECT_EQ(gone->presentedViewController(), nullptr);
    }

    // Dismissing the root removes what stands above it; the root stays.
    a->present(b, false);
    runLoop();
    a->dismiss(false);
    runLoop();
    EXPECT_EQ(window->presentationStack(), (std::vector<std::shared_ptr<ViewController>>{a}));
    EXPECT_EQ(a->appearanceState(), AppearanceState::appeared);
}

TEST_F(ControllerTest, PresentingFromAScreenOutsideAnyWindowUsesTheKeyWindow) {
    auto a = make("A");
    auto window = showInWindow(a);
    auto loose = make("L");  // for instance a screen dismissed while its reply was in flight
    auto next = make("N");
    loose->present(next, true);
    runLoop();
    EXPECT_EQ(window->topViewController(), next);
    // With no window of its own, the loose screen's call passes to the top of the key window,
    // which is A.
    EXPECT_EQ(next->presentingViewController(), a);
}

class TabTest : public ControllerTest {
  protected:
    void SetUp() override {
        // The base set-up comes first, as the fixture must be ready before controllers are made.
        ControllerTest::SetUp();
        tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({make("T0"), make("T1"), make("T2")});
    }
    // The index is not checked: it must be 0 to 2 for the three tabs made above.
    std::shared_ptr<ViewController> tab(int i) { return tabs->viewControllers()[i]; }
    std::shared_ptr<TabBarController> tabs;
};

TEST_F(TabTest, TabsLoadLazilyAndAppearEveryTimeTheyAreSelectedAgain) {
    auto window = showInWindow(tabs);
    auto events = take();
    EXPECT_TRUE(has(events, "T0:didLoad"));
    EXPECT_TRUE(has(events, "T0:didAppear"));
    EXPECT_FALSE(tab(1)->isViewLoaded());
    EXPECT_EQ(window->visibleViewController(), tab(0));
    EXPECT_EQ(tab(0)->view()->superview(), tabs->view());
    // The tab's view gets the screen's height of 667 less the tab bar.
    EXPECT_EQ(tab(0)->view()->frame().height(), 667 - TabBarController::tabBarHeight);

    ASSERT_TRUE(tabs->userSelectTab(1));
    runLoop();
    events = take();
    // The same order as for a full-screen presentation: load, will-events, layout, did-events,
    // with the leaving screen ahead of the arriving one.
    EXPECT_EQ(events,
              (std::vector<std::string>{"T1:didLoad", "T0:willDisappear", "T1:willAppear",
                                        "T1:didLayout", "T0:didDisappear", "T1:didAppear"}));
    EXPECT_EQ(tab(0)->view()->superview(), nullptr);

    ASSERT_TRUE(tabs->userSelectTab(0));
    runLoop();
    events = take();
    EXPECT_TRUE(has(events, "T0:willAppear"));
    EXPECT_TRUE(has(events, "T0:didAppear"));
    EXPECT_FALSE(has(events, "T0:didLoad")) << "loaded once";

    ASSERT_TRUE(tabs->userSelectTab(0));
    runLoop();
    EXPECT_TRUE(take().empty()) << "tapping the tab already shown changes nothing";
    // Index 3 is past the last of the three tabs. Choosing the tab already shown, above, still
    // returns true.
    EXPECT_FALSE(tabs->userSelectTab(3));
}

TEST_F(TabTest, TheSelectedTabAppearsAgainWhenAScreenAboveIsDismissed) {
    auto window = showInWindow(tabs);
    take();
    auto popup = make("P");
    tab(0)->present(popup, true);  // a tab's screen presents over the whole tab bar
    runLoop();
    auto events = take();
    EXPECT_TRUE(has(events, "T0:didDisappear"));
    // The tab bar controller is what stands in the window's stack, so it is recorded as the
    // presenter, while the appearance events are passed on to the selected tab.
    EXPECT_EQ(popup->presentingViewController(), tabs);

    popup->dismiss(true);
    runLoop();
    events = take();
    EXPECT_TRUE(has(events, "T0:willAppear"));
    EXPECT_TRUE(has(events, "T0:didAppear"));
    EXPECT_EQ(tabs->appearanceState(), AppearanceState::appeared);
}

TEST_F(TabTest, TheDelegateMayRefuseATab) {
    struct Refuse : TabBarControllerDelegate {
        std::vector<std::string> selected;
        bool shouldSelect(TabBarController& tabs, ViewController& child) override {
            // Compares addresses, so it refuses the third tab itself, whatever its name.
            return &child != tabs.viewControllers()[2].get();
        }
        void didSelect(TabBarController&, ViewController& child) override {
            selected.push_back(child.className());
        }
    };
    auto refuse = std::make_shared<Refuse>();
    tabs->setDelegate(refuse);
    auto window = showInWindow(tabs);
    EXPECT_FALSE(tabs->userSelectTab(2));
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_TRUE(tabs->userSelectTab(1));
    // One entry after two attempts: the refused tab never reached didSelect(). className() gives
    // the class, not the tab's name.
    EXPECT_EQ(refuse->selected, (std::vector<std::string>{"JournalController"}));

    tabs->setSelectedIndex(0);  // in code: the delegate hears nothing
    EXPECT_EQ(refuse->selected.size(), 1u);
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

}  // namespace
