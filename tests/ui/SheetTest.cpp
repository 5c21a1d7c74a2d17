/*
 * Drives an action sheet and the image picker behind it through a window and checks which screen
 * is on top after each step. A choice on the sheet leads to openImagePicker, which presents a
 * picker with the screen as its delegate, and the picker's answer comes back through the two
 * delegate callbacks. The tests act, run the loop and then look at the window, because presenting
 * and dismissing are not expected to show before the loop has run. The screen's own fields carry
 * the outcome to the assertions.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Label.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;
using uitest::JournalController;
using uitest::UiTest;

namespace {

// The support screen's way of attaching a picture.
struct Attaching : JournalController, ImagePickerDelegate {
    using JournalController::JournalController;
    // Names of the sources asked for. They are added before availability is checked, so an entry
    // does not mean that a picker opened.
    std::vector<std::string> sheet;
    std::string picked = "none";
    int cancels = 0;

    void showImageSourceSheet() {
        auto alert = AlertController::make(
            "Image Selection", "From where you want to pick this image?", AlertStyle::actionSheet);
        // The handlers hold the screen weakly, so the alert's actions do not keep it alive. A
        // choice made after the screen has gone finds lock() empty and does nothing.
        std::weak_ptr<Attaching> weak = sharedAs<Attaching>();
        alert->addAction(
            AlertAction::make("Camera", AlertActionStyle::standard, [weak](AlertAction&) {
                if (auto self = weak.lock()) self->openImagePicker(ImagePickerSourceType::camera);
            }));
        alert->addAction(
            AlertAction::make("Photo Album", AlertActionStyle::standard, [weak](AlertAction&) {
                if (auto self = weak.lock())
                    self->openImagePicker(ImagePickerSourceType::photoLibrary);
            }));
        // Added last, so its index is 2; the tests address the actions by this order.
        alert->addAction(AlertAction::make("Cancel", AlertActionStyle::destructive));
        present(alert, true);
    }
    void openImagePicker(ImagePickerSourceType source) {
        sheet.push_back(sourceTypeName(source));
        if (!ImagePicker::isSourceTypeAvailable(source)) return;
        auto picker = ImagePicker::make(source);
        // The delegate is in place before the picker is presented, so no answer can come while
        // nobody listens.
        picker->setDelegate(sharedAs<ImagePickerDelegate>());
        present(picker, true);
    }
    void imagePickerDidFinishPicking(ImagePicker& picker, const ImagePickerInfo& info) override {
        // The screen closes the picker itself, here and on cancel, and the tests expect the screen
        // on top again once the loop has run.
        picker.dismiss(true);
        // A pick without an image leaves the field as it was: "none" at first, or the description
        // from an earlier pick.
        if (info.originalImage) picked = info.originalImage->description();
    }
    void imagePickerDidCancel(ImagePicker& picker) override {
        picker.dismiss(true);
        ++cancels;
    }
};

class SheetTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<Attaching>("S", journal);
        window = showInWindow(screen);
        // Entries written while the screen was first shown are dropped, so whatever a test finds
        // in the journal came afterwards.
        journal->clear();
    }
    // Gives null when the top screen is not an alert, so a sheet that failed to appear shows up as
    // a null pointer.
    std::shared_ptr<AlertController> openSheet() {
        screen->showImageSourceSheet();
        runLoop();
        return std::dynamic_pointer_cast<AlertController>(window->topViewController());
    }

    // Made together with the fixture, so it exists before SetUp hands it to the screen.
    std::shared_ptr<std::vector<std::string>> journal =
        std::make_shared<std::vector<std::string>>();
    std::shared_ptr<Attaching> screen;
    std::shared_ptr<Window> window;
};

TEST_F(SheetTest, TheSheetShowsItsTextsAndActionsOverTheScreen) {
    auto sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(journal->empty()) << "the screen beneath stays on screen";
    auto view = sheet->view();
    EXPECT_EQ(view->find<Label>("alertTitle")->text(), "Image Selection");
    EXPECT_EQ(view->find<Label>("alertMessage")->text(), "From where you want to pick this image?");
    // Buttons count from zero in the order of addAction: alertAction1 is the second action, and
    // alertAction2, tapped below, is "Cancel".
    EXPECT_EQ(view->find<Button>("alertAction1")->displayText(), "Photo Album");
    EXPECT_EQ(sheet->actions()[2]->style(), AlertActionStyle::destructive);

    // Choosing "Cancel" (no handler) only closes the sheet.
    view->find<Button>("alertAction2")->userTap();
    runLoop();
    EXPECT_EQ(window->topViewController(), screen);
    EXPECT_TRUE(screen->sheet.empty());
}

TEST_F(SheetTest, AChosenActionRunsAfterTheSheetHasGone) {
    auto sheet = openSheet();
    ASSERT_TRUE(sheet->userChoose("Photo Album"));
    runLoop();
    EXPECT_EQ(screen->sheet, (std::vector<std::string>{"photoLibrary"}));
    auto picker = std::dynamic_pointer_cast<ImagePicker>(window->topViewController());
    ASSERT_NE(picker, nullptr);
    // The presenter is the screen and not the sheet, which is how the test sees that the sheet had
    // left before the handler ran.
    EXPECT_EQ(picker->presentingViewController(), screen);
    EXPECT_EQ(picker->view()->find<Label>("imagePickerSource")->text(), "photoLibrary");
}

TEST_F(SheetTest, AnUnavailableSourceOpensNothing) {
    ImagePicker::setSourceTypeAvailable(ImagePickerSourceType::camera, false);
    // Position 0 is "Camera", the first action added.
    openSheet()->userChoose(std::size_t{0});
    runLoop();
    // The name proves that the handler ran, so the missing picker is due to the availability check
    // and not to a lost choice.
    EXPECT_EQ(screen->sheet, (std::vector<std::string>{"camera"}));
    EXPECT_EQ(window->topViewController(), screen);
}

TEST_F(SheetTest, ThePickerAnswersWithAPictureANonPictureOrACancel) {
    const auto dir = support::makeTempDir("sheet");
    const auto png = dir / "photo.png";
    const auto text = dir / "notes.txt";
    {
        const unsigned char header[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0,
                                        0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 4,
                                        0,    0,   0,   1,   8,    2,    0,    0,    0};
        // Both streams are temporaries that close at the end of their statement, so the files are
        // complete before a picker reads them. Binary mode keeps the newline bytes in the array
        // from being translated.
        std::ofstream(png, std::ios::binary)
            .write(reinterpret_cast<const char*>(header), sizeof header);
        std::ofstream(text) << "not a picture";
    }
    // Skips the sheet and opens the picker directly; each part below starts with a fresh picker
    // over the same screen.
    auto open = [&] {
        screen->openImagePicker(ImagePickerSourceType::photoLibrary);
        runLoop();
        return std::dynamic_pointer_cast<ImagePicker>(window->topViewController());
    };

    auto picker = open();
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->pickFile(dir / "missing.png")) << "an unreadable file answers nothing";
    // The failed pick leaves the picker open and unanswered, so the next pick can use the same
    // one.
    EXPECT_FALSE(picker->hasAnswered());
    ASSERT_TRUE(picker->pickFile(png));
    runLoop();
    EXPECT_EQ(screen->picked, "png 4x1");
    EXPECT_EQ(window->topViewController(), screen);

    picker = open();
    // The pick itself succeeds and the delegate is called, but without an image. The description
    // left by the first part must survive, so this part depends on running second.
    ASSERT_TRUE(picker->pickFile(text));
    runLoop();
    EXPECT_EQ(screen->picked, "png 4x1") << "an item that is not a picture changes nothing";

    picker = open();
    picker->view()->find<Button>("imagePickerCancel")->userTap();
    runLoop();
    EXPECT_EQ(screen->cancels, 1);
    EXPECT_EQ(window->topViewController(), screen);
    std::filesystem::remove_all(dir);
}

}  // namespace
