/*
 * Checks how controls and tap recognizers keep connections to targets, and when they call them.
 * Each test wires handlers of a Screen to a control, plays the user's part through calls such as
 * userTap() or userType(), and compares what the Screen heard, in order, with what it should have
 * heard. Connections do not keep their target alive, so the tests hold each target they expect to
 * be called in a shared_ptr.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"

using namespace platform;
using uitest::UiTest;

namespace {

// Every handler writes its own name, and those that take a sender add a value read from it, so one
// list of strings shows which handlers ran, in what order, and the sender's state at that moment.
struct Screen : ViewController {
    std::vector<std::string> heard;
    void btnClick(Button& sender) { heard.push_back("btnClick " + std::to_string(sender.tag())); }
    void pressed(View& sender) { heard.push_back("pressed " + std::to_string(sender.tag())); }
    void segmentChange(SegmentedControl& sender) {
        heard.push_back("segment " + std::to_string(sender.selectedSegmentIndex()));
    }
    void begin(TextField& f) { heard.push_back("begin " + f.text()); }
    void changed(TextField& f) { heard.push_back("changed " + f.text()); }
    void end(TextField& f) { heard.push_back("end " + f.text()); }
    void imageTapped() { heard.push_back("imageTapped"); }
    // Connects from inside, with the base class's shared_from_this().
    void connect(Button& button) {
        button.addTarget(shared_from_this(), "btnClick", &Screen::btnClick,
                         ControlEvent::touchUpInside);
    }
};

// gtest builds these members before SetUp() runs, so making them must not depend on the loop or
// clock that UiTest::SetUp() prepares. A new pair for each test also means heard starts empty.
class TargetActionTest : public UiTest {
  protected:
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<Button> button = makeView<Button>("btnRequest", Rect{0, 0, 100, 40});
};

TEST_F(TargetActionTest, AnIdenticalTargetActionAndEventIsKeptOnce) {
    button->addTarget(screen, "btnClick", &Screen::btnClick, ControlEvent::touchUpInside);
    button->addTarget(screen, "btnClick", &Screen::btnClick, ControlEvent::touchUpInside);
    screen->connect(*button);  // the same target reached through its base class
    EXPECT_EQ(button->actions(ControlEvent::touchUpInside).size(), 1u);

    // Each of the next three connections differs from the kept one in one part: action name,
    // target or event. So all three are kept, and the one for valueChanged is left out of the
    // touchUpInside list.
    button->addTarget(screen, "pressed", &Screen::pressed, ControlEvent::touchUpInside);
    auto other = std::make_shared<Screen>();
    button->addTarget(other, "btnClick", &Screen::btnClick, ControlEvent::touchUpInside);
    button->addTarget(screen, "btnClick", &Screen::btnClick, ControlEvent::valueChanged);
    EXPECT_EQ(button->actionNames(ControlEvent::touchUpInside),
              (std::vector<std::string>{"btnClick", "pressed", "btnClick"}));

    button->setTag(3);
    EXPECT_TRUE(button->userTap());
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"btnClick 3", "pressed 3"}));
    EXPECT_EQ(other->heard, (std::vector<std::string>{"btnClick 3"}));
}

TEST_F(TargetActionTest, HandlersReadTheSendersTag) {
    std::vector<std::shared_ptr<Button>> buttons;
    for (int tag = 0; tag < 3; ++tag) {
        auto b = std::make_shared<Button>();
        b->setTag(tag);
        b->addTarget(screen, "pressed", &Screen::pressed, ControlEvent::touchUpInside);
        buttons.push_back(b);
    }
    buttons[2]->userTap();
    buttons[0]->userTap();
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"pressed 2", "pressed 0"}));
}

TEST_F(TargetActionTest, RemovingTargets) {
    auto other = std::make_shared<Screen>();
    button->addTarget(screen, "btnClick", &Screen::btnClick, ControlEvent::touchUpInside);
    button->addTarget(screen, "pressed", &Screen::pressed, ControlEvent::touchUpInside);
    button->addTarget(other, "pressed", &Screen::pressed, ControlEvent::touchUpInside);

    // A name limits the removal to that action of that target: the "pressed" left in the list
    // belongs to other.
    button->removeTarget(screen, "pressed");
    EXPECT_EQ(button->actionNames(ControlEvent::touchUpInside),
              (std::vector<std::string>{"btnClick", "pressed"}));
    // Without a name, what is left of this target's connections goes, here its btnClick.
    button->removeTarget(screen);
    EXPECT_EQ(button->actionNames(ControlEvent::touchUpInside),
              (std::vector<std::string>{"pressed"}));
    // A null target stands for every target, so this clears other's connection too.
    button->removeTarget(nullptr);
    EXPECT_FALSE(button->hasActions(ControlEvent::touchUpInside));
}

TEST_F(TargetActionTest, ATargetThatHasGoneIsNotCalled) {
    bool called = false;
    {
        // The button's action outlives this block but its target does not; an action that owned
        // its target would keep it alive and set called.
        auto gone = std::make_shared<Screen>();
        button->addAction(Action::make(gone, "mark", [&](Screen&, View&) { called = true; }),
                          ControlEvent::touchUpInside);
    }
    button->userTap();
    EXPECT_FALSE(called);
}

// Two targets made one after the other in the same storage, as an allocator may place them.
struct ReusedStorage {
    alignas(Screen) unsigned char bytes[sizeof(Screen)];
    std::shared_ptr<Screen> make() {
        // The deleter runs the destructor and leaves the bytes alone, so the next make() builds at
        // the same address. The object before must be gone by then, and the storage must outlive
        // whatever make() returned.
        return std::shared_ptr<Screen>(new (bytes) Screen, [](Screen* s) { s->~Screen(); });
    }
};

TEST_F(TargetActionTest, ANewTargetWhereAGoneOneLivedIsConnected) {
    // Declared first and so destroyed last, after fresh, which lives in its bytes.
    ReusedStorage storage;
    auto image = makeView<ImageView>("imageLogo", Rect{0, 0, 50, 50});
    image->setUserInteractionEnabled(true);
    // The target is a temporary that dies at the end of this statement, which frees the storage
    // for the next make() and leaves the recognizer with a dead target.
    auto recognizer =
        TapGestureRecognizer::make(storage.make(), "imageTapped", &Screen::imageTapped);
    image->addGestureRecognizer(recognizer);
    {
        auto gone = storage.make();
        button->addTarget(gone, "btnClick", &Screen::btnClick, ControlEvent::touchUpInside);
    }

    auto fresh = storage.make();
    // Without the same address the checks below would prove nothing, so the test stops here.
    ASSERT_EQ(static_cast<void*>(fresh.get()), static_cast<void*>(storage.bytes));
    // Compared by address alone, fresh would look like the target already connected and be dropped
    // as a duplicate, leaving the tap unheard.
    button->addTarget(fresh, "btnClick", &Screen::btnClick, ControlEvent::touchUpInside);
    recognizer->addTarget(fresh, "imageTapped", &Screen::imageTapped);
    EXPECT_EQ(button->actionNames(ControlEvent::touchUpInside),
              std::vector<std::string>{"btnClick"})
        << "the dead connection is dropped";
    EXPECT_EQ(recognizer->actionNames(), std::vector<std::string>{"imageTapped"});

    EXPECT_TRUE(button->userTap());
    EXPECT_TRUE(image->userTapGestures());
    EXPECT_EQ(fresh->heard, (std::vector<std::string>{"btnClick 0", "imageTapped"}));
}

TEST_F(TargetActionTest, ADisabledButtonIgnoresTaps) {
    button->addTarget(screen, "btnClick", &Screen::btnClick, ControlEvent::touchUpInside);
    button->setEnabled(false);
    EXPECT_FALSE(button->userTap());
    EXPECT_TRUE(screen->heard.empty());
}

TEST_F(TargetActionTest, SettingPropertiesInCodeSendsNoEvent) {
    auto field = std::make_shared<TextField>();
    field->addTarget(screen, "changed", &Screen::changed, ControlEvent::editingChanged);
    auto segment = std::make_shared<SegmentedControl>(std::vector<std::string>{"Left", "Right"});
    segment->addTarget(screen, "segmentChange", &Screen::segmentChange, ControlEvent::valueChanged);

    field->setText("typed by code");
    segment->setSelectedSegmentIndex(1);
    // Right is selected at 1 here. Inserting Middle at 1 moves it to 2, and removing Left at 0
    // moves it back to 1.
    segment->insertSegment(std::string("Middle"), 1);
    segment->removeSegment(0);
    EXPECT_TRUE(screen->heard.empty());
    EXPECT_EQ(segment->selectedSegmentIndex(), 1) << "inserting before it keeps the same segment";

    EXPECT_TRUE(segment->userSelect(0));
    EXPECT_FALSE(segment->userSelect(5));
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"segment 0"}));
}

TEST_F(TargetActionTest, TappingTheSelectedSegmentAgainSendsNothing) {
    auto segment = std::make_shared<SegmentedControl>(std::vector<std::string>{"Left", "Right"});
    segment->addTarget(screen, "segmentChange", &Screen::segmentChange, ControlEvent::valueChanged);
    EXPECT_TRUE(segment->userSelect(1));
    // True means the touch was accepted, not that the selection changed: no second "segment 1" is
    // heard.
    EXPECT_TRUE(segment->userSelect(1));
    EXPECT_TRUE(segment->userSelect(0));
    EXPECT_EQ(segment->selectedSegmentIndex(), 0);
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"segment 1", "segment 0"}));
}

TEST_F(TargetActionTest, TypingSendsTheEditingEventsInOrder) {
    auto field = std::make_shared<TextField>();
    field->addTarget(screen, "begin", &Screen::begin, ControlEvent::editingDidBegin);
    field->addTarget(screen, "changed", &Screen::changed, ControlEvent::editingChanged);
    field->addTarget(screen, "end", &Screen::end, ControlEvent::editingDidEnd);
    field->setText("old");
    // userType() replaces the whole text in one editing session: begin still sees "old", changed
    // comes once for the five characters, and end sees the new text.
    EXPECT_TRUE(field->userType("12345"));
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"begin old", "changed 12345", "end 12345"}));
    EXPECT_EQ(field->text(), "12345");
    EXPECT_FALSE(field->isEditing());

    field->setEnabled(false);
    EXPECT_FALSE(field->userType("x"));
    EXPECT_EQ(field->text(), "12345");
}

TEST_F(TargetActionTest, ATapRecognizerNeedsUserInteraction) {
    auto image = makeView<ImageView>("btnFinger", Rect{0, 0, 50, 50});
    image->addGestureRecognizer(
        TapGestureRecognizer::make(screen, "imageTapped", &Screen::imageTapped));
    EXPECT_FALSE(image->userTapGestures()) << "an image view takes no touches until switched on";
    image->setUserInteractionEnabled(true);
    EXPECT_TRUE(image->userTapGestures());
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"imageTapped"}));
    EXPECT_EQ(image->gestureRecognizers().front()->actionNames(),
              (std::vector<std::string>{"imageTapped"}));
    EXPECT_EQ(image->gestureRecognizers().front()->view(), image);
}

}  // namespace
