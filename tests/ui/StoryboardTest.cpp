/*
 * Registers small scenes under a test storyboard and checks how they are instantiated, launched
 * and rejected. A scene pairs a controller class with an optional builder that makes the views,
 * sets the outlets and connects the actions; viewDidLoad comes later, when the view is first used.
 * The registry is reached through static calls, so the fixture fills it before each test and
 * removes the whole storyboard afterwards. The death tests cover scenes that are absent, of
 * another class or not marked as initial.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"

using namespace platform;
using uitest::UiTest;

namespace {

// The outlets are weak because the view tree owns the label and the button. viewDidLoad uses
// labelTitle without a null check, so the builder must have set it and the root view must still be
// alive by then.
struct GreetingViewController : ViewController {
    std::weak_ptr<Label> labelTitle;
    std::weak_ptr<Button> btnNext;
    int loads = 0;
    std::vector<std::int64_t> clicks;

    void viewDidLoad() override {
        ++loads;
        labelTitle.lock()->setText("Hello");
    }
    // Records the sender's tag instead of a bare count, so a test can tell which button sent the
    // click.
    void btnNextClick(Button& sender) { clicks.push_back(sender.tag()); }
};

struct OtherViewController : ViewController {};

// A scene as the storyboards build them: outlets named, actions connected.
std::shared_ptr<View> buildGreeting(const std::shared_ptr<GreetingViewController>& c) {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 667});
    auto label = makeView<Label>("labelTitle", Rect{20, 40, 335, 30});
    auto button = makeView<Button>("btnNext", Rect{20, 600, 335, 44});
    button->setTitle("Next");
    // The tag comes back through btnNextClick, so one tap leaves clicks holding just 7.
    button->setTag(7);
    // The string is the name that actionNames reports, and the member pointer is what a tap calls.
    button->addTarget(c, "btnNextClick:", &GreetingViewController::btnNextClick,
                      ControlEvent::touchUpInside);
    root->addSubview(label);
    root->addSubview(button);
    // The local pointers end with this function. The outlets stay valid because the root, which is
    // returned, holds both views as subviews.
    c->labelTitle = label;
    c->btnNext = button;
    return root;
}

class StoryboardTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        Storyboard::registerScene<GreetingViewController>("TestStoryboard", "greeting",
                                                          buildGreeting);
        // A null builder is allowed: the scene then gets a plain view as large as the screen. No
        // initial scene is set here, which the last death test relies on.
        Storyboard::registerScene<OtherViewController>("TestStoryboard", "other", nullptr);
    }
    void TearDown() override {
        // Takes away every scene under this name, including those a single test adds, so nothing
        // carries over to the next test.
        Storyboard::unregisterStoryboard("TestStoryboard");
        UiTest::TearDown();
    }
};

TEST_F(StoryboardTest, InstantiatingBuildsTheSceneWithOutletsAndActions) {
    auto screen = Storyboard::instantiate<GreetingViewController>("TestStoryboard", "greeting");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->storyboardName(), "TestStoryboard");
    EXPECT_EQ(screen->storyboardIdentifier(), "greeting");
    EXPECT_EQ(screen->className(), "GreetingViewController");
    // lock() succeeding before view() is called shows that the built view tree is already being
    // kept alive.
    ASSERT_NE(screen->btnNext.lock(), nullptr) << "outlets are connected when the scene is made";
    EXPECT_EQ(screen->loads, 0) << "viewDidLoad waits for the view to be used";

    // The first call to view() runs viewDidLoad, which replaces the label's text with "Hello".
    auto view = screen->view();
    EXPECT_EQ(screen->loads, 1);
    EXPECT_EQ(view->find<Label>("labelTitle")->text(), "Hello");
    auto button = view->find<Button>("btnNext");
    ASSERT_EQ(button, screen->btnNext.lock());
    EXPECT_EQ(button->actionNames(ControlEvent::touchUpInside),
              (std::vector<std::string>{"btnNextClick:"}));
    button->userTap();
    EXPECT_EQ(screen->clicks, (std::vector<std::int64_t>{7}));

    auto again = Storyboard::named("TestStoryboard")
                     .instantiateViewController<GreetingViewController>("greeting");
    EXPECT_NE(again, screen) << "each instantiation makes a new screen";
    // The builder runs again for the second screen, so the two screens share no button.
    EXPECT_NE(again->btnNext.lock(), button);
}

TEST_F(StoryboardTest, ASceneWithoutBuilderGetsAPlainView) {
    auto other = Storyboard::instantiate("TestStoryboard", "other");
    EXPECT_EQ(other->className(), "OtherViewController");
    EXPECT_EQ(other->view()->frame(), Application::shared().screenBounds());
    EXPECT_TRUE(Storyboard::hasScene("TestStoryboard", "other"));
    EXPECT_FALSE(Storyboard::hasScene("TestStoryboard", "missing"));
}

using StoryboardDeathTest = StoryboardTest;

// Each statement runs in a child process that must die with a message matching the pattern, so the
// registry in this process is untouched. The alias gives the suite a name ending in DeathTest,
// which GoogleTest runs ahead of other suites.
TEST_F(StoryboardDeathTest, AnUnknownSceneOrAWrongClassIsAPackagingError) {
    EXPECT_DEATH(Storyboard::instantiate("TestStoryboard", "missing"),
                 "packaging error: storyboard \"TestStoryboard\" has no scene \"missing\"");
    EXPECT_DEATH(Storyboard::instantiate("NoSuchStoryboard", "greeting"),
                 "packaging error: no storyboard \"NoSuchStoryboard\"");
    // The scene exists here, so the failure comes from comparing its registered class with the one
    // asked for.
    EXPECT_DEATH(Storyboard::instantiate<OtherViewController>("TestStoryboard", "greeting"),
                 "packaging error: storyboard \"TestStoryboard\" scene \"greeting\" is a "
                 "GreetingViewController, not a OtherViewController");
    EXPECT_DEATH(Storyboard::instantiateInitial("TestStoryboard"),
                 "packaging error: storyboard \"TestStoryboard\" has no initial scene");
}

struct Delegate : ApplicationDelegate {
    int launches = 0;
    bool windowAtLaunch = false;
    bool didFinishLaunching(Application&) override {
        ++launches;
        // Notes whether the window was already set when the launch callback came; looking after
        // launch could not show that order.
        windowAtLaunch = window != nullptr;
        return true;
    }
};

TEST_F(StoryboardTest, LaunchShowsTheInitialSceneOfTheMainStoryboard) {
    // Must come before launch, which is given only the storyboard's name and takes the initial
    // scene from it.
    Storyboard::setInitialScene("TestStoryboard", "greeting");
    auto delegate = std::make_shared<Delegate>();
    Application::shared().launch(delegate, "TestStoryboard");
    runLoop();

    EXPECT_EQ(delegate->launches, 1);
    EXPECT_TRUE(delegate->windowAtLaunch);
    auto window = Application::shared().keyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, delegate->window);
    auto top = std::dynamic_pointer_cast<GreetingViewController>(window->topViewController());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->appearanceState(), AppearanceState::appeared);
    EXPECT_EQ(top->view()->window(), window);
}

TEST_F(StoryboardTest, ATabBarSceneGetsItsChildrenFromTheStoryboard) {
    Storyboard::registerScene<TabBarController>(
        "TestStoryboard", "tabs",
        [](const std::shared_ptr<TabBarController>& tabs) -> std::shared_ptr<View> {
            // The children are instantiated while the builder for the tabs is still running, so
            // instantiation has to work when nested. Returning null leaves the tab bar controller
            // without a view from the builder.
            tabs->setViewControllers({Storyboard::instantiate("TestStoryboard", "greeting"),
                                      Storyboard::instantiate("TestStoryboard", "other")});
            return nullptr;
        });
    auto tabs = Storyboard::instantiate<TabBarController>("TestStoryboard", "tabs");
    ASSERT_EQ(tabs->viewControllers().size(), 2u);
    auto window = showInWindow(tabs);
    auto first = std::dynamic_pointer_cast<GreetingViewController>(tabs->viewControllers()[0]);
    // Showing the tabs loads only the selected child: the first has loaded once, while the second
    // waits until its tab is needed.
    EXPECT_EQ(first->loads, 1);
    EXPECT_FALSE(tabs->viewControllers()[1]->isViewLoaded());
    EXPECT_EQ(window->visibleViewController(), first);
}

}  // namespace
