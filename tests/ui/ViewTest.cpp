/*
 * Checks the view tree and the widgets built on it: geometry, visibility, layers, constraints, the
 * texts widgets show, pickers, picture formats and the main-thread check. Most tests build a few
 * views without a window and read back what one change did to the others. Pictures come from byte
 * vectors made here, except for one photograph read from the source tree. The thread tests at the
 * end rely on the fixture having adopted the test's thread as the main one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <algorithm>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "UiTestFixture.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"

using namespace platform;
using uitest::UiTest;

namespace {

using ViewTest = UiTest;

TEST_F(ViewTest, FramesConvertToWindowCoordinatesThroughTheTree) {
    auto window = std::make_shared<Window>(Rect{0, 0, 375, 667});
    auto holder = makeView<View>("holder", Rect{10, 100, 300, 200});
    auto label = makeView<Label>("labelAmount", Rect{5, 20, 100, 30});
    holder->addSubview(label);
    window->addSubview(holder);

    EXPECT_EQ(label->absoluteFrame(), (Rect{15, 120, 100, 30}));
    EXPECT_EQ(label->window(), window);
    EXPECT_EQ(window->findView("labelAmount"), label);
    EXPECT_EQ(window->find<Button>("labelAmount"), nullptr) << "found, but not a button";

    // Scrolled contents move with the bounds' origin.
    holder->setBounds({0, 50, 300, 200});
    // The bounds' origin is subtracted on the way up: y is 100 + 20 - 50 = 70. The label's own
    // frame does not change.
    EXPECT_EQ(label->absoluteFrame(), (Rect{15, 70, 100, 30}));
    EXPECT_EQ(label->convertFromWindow(Point{15, 70}), (Point{0, 0}));
    // Converting to the direct superview gives the label's place in its frame, (5, 20), whatever
    // the scroll offset.
    EXPECT_EQ(label->convert(Point{0, 0}, *holder), (Point{5, 20}));

    // A half turn about the centre.
    holder->setBounds({0, 0, 300, 200});
    holder->setTransform(AffineTransform::rotation(M_PI));
    // The holder spans x 10 to 310 and y 100 to 300, so it turns about (160, 200). The label's x
    // range 15 to 115 becomes 205 to 305 and its y range 120 to 150 becomes 250 to 280. Its
    // origin, once the top left corner, is now the bottom right one.
    EXPECT_EQ(label->absoluteFrame(), (Rect{205, 250, 100, 30}));
    const Point back = label->convertFromWindow(Point{305, 280});  // the turned label's origin
    // Within a tolerance, because the sine of M_PI is not exactly zero in floating point.
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

TEST_F(ViewTest, HiddenOrTransparentAncestorsHideTheirSubtree) {
    auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto middle = std::make_shared<View>();
    auto leaf = std::make_shared<Label>();
    root->addSubview(middle);
    middle->addSubview(leaf);
    // The tree is in no window, so visibility here depends on the hidden flags and alpha values
    // from the leaf up to the root.
    EXPECT_TRUE(leaf->isVisibleInHierarchy());
    middle->setHidden(true);
    EXPECT_TRUE(leaf->isHiddenInHierarchy());
    // Shown again so that the next check depends on the root's alpha alone.
    middle->setHidden(false);
    root->setAlpha(0);
    EXPECT_TRUE(leaf->isHiddenInHierarchy());
}

TEST_F(ViewTest, SubviewsOrderAndMoving) {
    auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
    auto root = std::make_shared<View>();
    root->addSubview(a);
    root->addSubview(b);
    // Index 0 is the back; the last subview is in front.
    root->insertSubview(c, 0);
    EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{c, a, b}));
    root->bringSubviewToFront(c);
    EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{a, b, c}));
    auto other = std::make_shared<View>();
    other->addSubview(a);  // a view has one superview
    EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{b, c}));
    EXPECT_EQ(a->superview(), other);
    // other already holds a, so accepting this would make a loop in the tree. The call is ignored
    // and a stays where it is.
    a->addSubview(other);  // a view cannot hold its ancestor
    EXPECT_TRUE(a->subviews().empty());
    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{b}));
}

TEST_F(ViewTest, GradientLayersGoBeneathTheOthers) {
    auto card = std::make_shared<View>(Rect{0, 0, 200, 100});
    card->layer()->setCornerRadius(5);
    // An ordinary layer goes in first, so the gradient has something to be put beneath.
    card->layer()->addSublayer(std::make_shared<Layer>());
    auto gradient = GradientLayer::make();
    gradient->setColors({Color::fromRgb(153, 41, 234), Color::fromRgb(88, 8, 251)});
    gradient->setStartPoint({1, 0.5});
    gradient->setEndPoint({0, 0.5});
    gradient->setFrame(card->bounds());
    card->layer()->insertSublayer(gradient, 0);
    ASSERT_EQ(card->layer()->sublayers().size(), 2u);
    EXPECT_EQ(card->layer()->sublayers().front(), gradient);
    EXPECT_STREQ(card->layer()->sublayers().front()->typeName(), "gradient");
    EXPECT_EQ(gradient->superlayer(), card->layer());
    EXPECT_EQ(card->layer()->cornerRadius(), 5);
    card->setClipsToBounds(true);
    EXPECT_TRUE(card->layer()->masksToBounds());
}

TEST_F(ViewTest, AnActivatedConstraintIsRecordedAndPlacesTheView) {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 820});
    auto introducer = makeView<Label>("textViewIntroducerId", Rect{20, 100, 300, 30});
    auto title = makeView<Label>("titleFullName", Rect{20, 400, 300, 30});
    root->addSubview(introducer);
    root->addSubview(title);
    // Reads as title.top = introducer.top x 1 + 36, so the title moves from y 400 to 100 + 36 =
    // 136. Its x, width and height stay as they were, and the constraint is recorded on the title,
    // its first item.
    auto constraint = LayoutConstraint::make(title, LayoutAttribute::top, LayoutRelation::equal,
                                             introducer, LayoutAttribute::top, 1, 36);
    LayoutConstraint::activate({constraint});
    EXPECT_TRUE(constraint->isActive());
    ASSERT_EQ(title->constraints().size(), 1u);
    EXPECT_EQ(title->constraints().front(), constraint);
    EXPECT_EQ(title->frame(), (Rect{20, 136, 300, 30}));
}

TEST_F(ViewTest, AButtonShowsItsStateTitleOrWhatWasWrittenIntoItsLabel) {
    auto button = makeView<Button>("btnRequest", Rect{0, 0, 120, 40});
    EXPECT_EQ(button->displayText(), "");
    button->setTitle("Request");
    EXPECT_EQ(button->displayText(), "Request");
    // Text written straight into the label shows on the button but leaves the stored title alone.
    // Setting the title again overwrites it, even when the title is the same as before.
    button->titleLabel()->setText("Loading ...");
    EXPECT_EQ(button->displayText(), "Loading ...");
    EXPECT_EQ(button->title(), "Request");
    button->setTitle("Request");
    EXPECT_EQ(button->displayText(), "Request");

    // Kept beside the normal title and shown while the button is disabled; enabling it brings the
    // normal title back.
    button->setTitle("Wait", ControlState::disabled);
    button->setEnabled(false);
    EXPECT_EQ(button->displayText(), "Wait");
    button->setEnabled(true);
    EXPECT_EQ(button->displayText(), "Request");

    button->setImage(Image::named("circle"));
    EXPECT_EQ(button->imageView()->image()->name(), "circle");
    EXPECT_EQ(button->titleLabel()->superview(), button);
    EXPECT_EQ(button->titleLabel()->frame(), (Rect{0, 0, 120, 40}));
}

TEST_F(ViewTest, WidgetKindsAndTexts) {
    struct Case {
        ViewPtr view;
        const char* kind;
        std::string text;
    };
    auto label = std::make_shared<Label>();
    label->setText("Hello");
    auto field = std::make_shared<TextField>();
    field->setText("secret");
    // Secure entry does not mask displayText(), which still gives "secret" below.
    field->setSecureTextEntry(true);
    auto segment = std::make_shared<SegmentedControl>(std::vector<std::string>{"Left", "Right"});
    const std::vector<Case> cases = {
        {label, "label", "Hello"},
        {field, "field", "secret"},
        {segment, "segment", "Left|Right"},
        {std::make_shared<ActivityIndicator>(), "busy", ""},
        {std::make_shared<ImageView>(Image::named("logo")), "image", "logo"},
        {std::make_shared<BlurView>(), "view", ""},
        {std::make_shared<View>(), "view", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(kindName(c.view->kind()), c.kind);
        EXPECT_EQ(c.view->displayText(), c.text);
    }
    EXPECT_TRUE(field->isSecureTextEntry());
    EXPECT_FALSE(label->isUserInteractionEnabled());
}

TEST_F(ViewTest, SegmentsAreRebuiltFromImagesAndTitles) {
    auto segment = std::make_shared<SegmentedControl>(std::vector<std::string>{"a", "b", "c"});
    segment->setSelectedSegmentIndex(2);
    segment->removeAllSegments();
    EXPECT_EQ(segment->selectedSegmentIndex(), SegmentedControl::noSegment);
    const std::vector<std::optional<std::string>> options = {"Plan 100", std::nullopt, "Plan 300"};
    for (int i = 0; i < 3; ++i) {
        segment->insertSegment(Image::named("nil"), i, true);
        // A title takes the place of the image just inserted, while nullopt leaves it. So segment
        // 1 keeps its picture and the other two lose theirs.
        segment->setTitle(options[i], i);
    }
    EXPECT_EQ(segment->numberOfSegments(), 3);
    EXPECT_EQ(segment->titleForSegment(0), "Plan 100");
    EXPECT_EQ(segment->titleForSegment(1), std::nullopt);
    EXPECT_EQ(segment->imageForSegment(1)->name(), "nil");
    EXPECT_EQ(segment->imageForSegment(2), nullptr) << "a title replaces the image";
    segment->setSelectedSegmentIndex(1);
    // Removing the selected segment clears the selection instead of passing it to a neighbour.
    segment->removeSegment(1);
    EXPECT_EQ(segment->selectedSegmentIndex(), SegmentedControl::noSegment);
    // Index 7 is past the two segments left, so the selection stays empty.
    segment->setSelectedSegmentIndex(7);
    EXPECT_EQ(segment->selectedSegmentIndex(), SegmentedControl::noSegment);
}

// Serves as both data source and delegate, so a test can change the titles and see which choices
// were reported.
struct Costs : PickerViewDataSource, PickerViewDelegate {
    std::vector<std::string> titles{"10", "20", "30"};
    std::vector<int> picked;
    int numberOfComponents(PickerView&) override { return 1; }
    int numberOfRowsInComponent(PickerView&, int) override {
        return static_cast<int>(titles.size());
    }
    std::optional<std::string> titleForRow(PickerView&, int row, int) override {
        // Not range-checked: the picker must ask for rows below the count given by
        // numberOfRowsInComponent(), as titles may shrink between reloads.
        return titles[row];
    }
    void didSelectRow(PickerView&, int row, int) override { picked.push_back(row); }
};

TEST_F(ViewTest, APickerAsksItsDataSourceAndTellsItsDelegate) {
    auto costs = std::make_shared<Costs>();
    auto picker = makeView<PickerView>("pickerCost", Rect{0, 0, 300, 160});
    picker->setDataSource(costs);
    picker->setDelegate(costs);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_EQ(picker->displayText(), "10");
    picker->selectRow(2, 0);
    EXPECT_TRUE(costs->picked.empty()) << "in code the delegate hears nothing";
    EXPECT_TRUE(picker->userSelectRow(1, 0));
    EXPECT_EQ(costs->picked, (std::vector<int>{1}));
    // Rows run from 0 to 2 and the one component is 0, so row 3 and then component 1 are refused.
    EXPECT_FALSE(picker->userSelectRow(3, 0));
    EXPECT_FALSE(picker->userSelectRow(0, 1));

    // Row 1 is selected and no longer exists once one title is left. The picker learns of it at
    // the reload, which leaves the selection at 0, or at -1 when there are no rows.
    costs->titles = {"5"};
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    costs->titles.clear();
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
    EXPECT_EQ(picker->titles(0), std::vector<std::string>{});
}

// A 2 x 3 PNG header, enough for the picture to be recognised.
std::vector<std::uint8_t> pngBytes() {
    return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
            0,    0,   2,   0,   0,    0,    3,    8,    6, 0, 0, 0,  0x2d, 0x7c, 0x41, 0xd3};
}

TEST_F(ViewTest, PictureDataIsRecognisedByItsHeader) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool picture;
        Size size;
    };
    const std::vector<Case> cases = {
        {"png", pngBytes(), true, {2, 3}},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 4, 0, 5, 0, 0}, true, {4, 5}},
        {"jpeg",
         {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 0, 7, 0, 9, 3},
         true,
         {9, 7}},
        {"text", {'h', 'e', 'l', 'l', 'o'}, false, {}},
        {"empty", {}, false, {}},
        {"png cut short", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = Image::fromData(c.bytes);
        // Stops at the first mismatch, so the size below is read for real pictures alone.
        ASSERT_EQ(image != nullptr, c.picture);
        if (image) {
            EXPECT_EQ(image->size(), c.size);
        }
    }
    auto png = Image::fromData(pngBytes());
    EXPECT_EQ(png->description(), "png 2x3");
    // fromData() needs just enough bytes to tell the format and size, so an image can exist whose
    // pixels cannot be read. pngData() is where that shows, as an empty result.
    EXPECT_FALSE(png->pngData()) << "a PNG header alone has no picture in it";
    EXPECT_FALSE(Image::fromData({'G', 'I', 'F', '8', '9', 'a', 4, 0, 5, 0})->pngData().has_value())
        << "a damaged picture has no PNG representation";
    EXPECT_TRUE(Image::named("shop")->isAsset());
    EXPECT_EQ(Image::fromFile("/nonexistent/file.png"), nullptr);
}

// A 2 x 1 picture in 24-bit BMP: a red and a blue pixel.
std::vector<std::uint8_t> bmpBytes() {
    // 62 is the size of the whole file: 54 bytes of headers, then 8 bytes of pixels, because two
    // pixels of three bytes make 6 and the row is padded to 8.
    std::vector<std::uint8_t> bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,         // file
                                     40,  0,   0,  0, 2, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0,  // info
                                     0,   0,   0,  0, 8, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0,
                                     0,   0,   0,  0, 0, 0, 0, 0};
    // Pixels in blue, green, red order; the row is padded to four bytes.
    for (std::uint8_t b : {0, 0, 255, 255, 0, 0, 0, 0}) bmp.push_back(b);
    return bmp;
}

TEST_F(ViewTest, OtherPicturesAreWrittenAsPngForTheirPngRepresentation) {
    auto bmp = Image::fromData(bmpBytes());
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->format(), Image::Format::bmp);
    auto png = bmp->pngData();
    ASSERT_TRUE(png.has_value());
    const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // std::equal below reads as many bytes from png as the signature has, so the length has to be
    // checked first.
    ASSERT_GE(png->size(), signature.size());
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png->begin()));
    auto again = Image::fromData(*png);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->format(), Image::Format::png);
    EXPECT_EQ(again->size(), (Size{2, 1}));
    // A named asset carries no picture data to write out.
    EXPECT_FALSE(Image::named("shop")->pngData().has_value());

    // A whole PNG is its own PNG representation; one cut short anywhere after its header
    // (in its pixels, before its end) has none.
    EXPECT_EQ(again->pngData(), png);
    // 33 is the 8-byte signature plus the 25-byte IHDR chunk: length 4, type 4, data 13 and
    // checksum 4. From there on the header is whole, so each cut is still recognised as an image
    // but must give no PNG data.
    for (std::size_t cut = 33; cut < png->size(); ++cut) {
        auto shorter = Image::fromData(std::vector<std::uint8_t>(png->begin(), png->begin() + cut));
        ASSERT_NE(shorter, nullptr) << cut;
        EXPECT_FALSE(shorter->pngData().has_value()) << cut;
    }
}

TEST_F(ViewTest, AJpegPhotographIsDecodedAndWrittenAsPng) {
    const char* source = std::getenv("MEMBER_APP_TEST_SOURCE");
    // The variable names the root of the source tree. Without it the test fails here instead of
    // passing unrun.
    ASSERT_NE(source, nullptr);
    auto jpeg = Image::fromFile(std::filesystem::path(source) / "tests/ui/files/photo.jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->format(), Image::Format::jpeg);
    auto png = jpeg->pngData();
    ASSERT_TRUE(png.has_value());
    auto again = Image::fromData(*png);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->format(), Image::Format::png);
    EXPECT_EQ(again->size(), (Size{4, 3}));
    // A JPEG cut short after its header has no PNG representation.
    auto cut = jpeg->data();
    // Half the file still holds the header, as the next assertion confirms, but not all of the
    // pixel data.
    cut.resize(cut.size() / 2);
    auto damaged = Image::fromData(cut);
    ASSERT_NE(damaged, nullptr);
    EXPECT_FALSE(damaged->pngData().has_value());
}

TEST_F(ViewTest, PasteboardAndOpenedAddresses) {
    Pasteboard::general().setString("https://example.test/register/7/1/");
    EXPECT_EQ(Pasteboard::general().string(), "https://example.test/register/7/1/");

    std::vector<bool> answers;
    Application::shared().openURL("https://files.example.test/a.png",
                                  [&](bool ok) { answers.push_back(ok); });
    Application::shared().openURL("not an address", [&](bool ok) { answers.push_back(ok); });
    // The answers are read after the loop has run, so the test holds whether a callback comes at
    // once or is queued.
    runLoop();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    // Taking the list also empties it, as the next check shows. The refused address was not
    // recorded.
    EXPECT_EQ(Application::shared().takeOpenedURLs(),
              (std::vector<std::string>{"https://files.example.test/a.png"}));
    EXPECT_TRUE(Application::shared().openedURLs().empty());
}

using ViewDeathTest = UiTest;

// gtest runs suites whose names end in DeathTest before the others.
TEST_F(ViewDeathTest, TouchingAViewOffTheMainThreadStopsTheProgram) {
    if (!mainThreadCheckEnabled())
        GTEST_SKIP() << "the check is compiled in debug and sanitizer builds";
    // This style starts the test binary afresh for the child process instead of continuing from a
    // fork, which suits a statement that starts a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto label = std::make_shared<Label>();
    // The statement runs in a child process, so the crash does not end this one. The child adopts
    // its own thread as the main one first, which makes the worker's setText() the wrong thread.
    EXPECT_DEATH(
        {
            MainLoop::shared().adoptCurrentThread();
            std::thread([&] { label->setText("from a worker"); }).join();
        },
        "view touched off the main thread");
}

TEST_F(ViewTest, NoCheckBeforeAMainThreadIsAdopted) {
    // Undoes the adoption made in SetUp(); with it in place the worker below would count as off
    // the main thread.
    MainLoop::shared().reset();  // no main thread
    std::string text;
    // The join comes before text is read, so the two threads never use it at the same time.
    std::thread([&] {
        auto label = std::make_shared<Label>();
        label->setText("made before the loop runs");
        text = label->text();
    }).join();
    EXPECT_EQ(text, "made before the loop runs");
}

}  // namespace
