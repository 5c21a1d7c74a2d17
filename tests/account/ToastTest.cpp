// The one-line toast of the account screens: where it sits, how it looks, how long it stays.

#include <chrono>
#include <memory>
#include <string>

#include "AccountTest.h"
#include "app/shell/SaveData.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace accounttest {
namespace {

using std::chrono::milliseconds;

// Each row opens one screen and taps the button that makes it complain. The text is compared
// exactly, so "Username not entered!" for SignIn and "User name not entered!" for PasswordReminder
// are two different expectations.
struct ToastCase {
    std::string name;
    Scene scene;
    std::string button;  // tapped with the form empty
    std::string text;
};

// AccountTest already brings the test base, so the parameter comes through WithParamInterface;
// TestWithParam would add a second one.
class ToastTest : public AccountTest, public ::testing::WithParamInterface<ToastCase> {
  protected:
    // Not the default screen size, so that the position follows the screen's own size.
    static constexpr platform::Rect kScreen{0, 0, 414, 896};

    support::ScreenDriver openInWindow() {
        // These shared values are filled in before the storyboard creates the controller, so they
        // are in place for anything the screen reads while it loads.
        SaveData::introducerMail = "intro@example.com";
        SaveData::introducerId = "1001";
        SaveData::allowHand = "true";
        SaveData::email = "new@example.com";
        auto window = std::make_shared<platform::Window>(kScreen);
        window->setRootViewController(platform::Storyboard::instantiate(
            GetParam().scene.storyboard, GetParam().scene.identifier));
        window->makeKeyAndVisible();
        support::ScreenDriver screen(window);
        screen.settle();
        return screen;
    }
};

TEST_P(ToastTest, OneLineAtTheFootOfTheScreenForFourSeconds) {
    auto screen = openInWindow();
    // Without this check, a toast left from opening the screen could pass for the one the tap
    // brings up.
    ASSERT_FALSE(screen.isShowing("toast"));
    screen.tap(GetParam().button);

    auto toast = screen.find<platform::Label>("toast");
    auto root = screen.screenController()->view();
    const platform::Size size = root->frame().size;
    // The expected frame is worked out from this size, so a wrong one ends the case here. With 414
    // by 896 the toast starts at x = 414 / 2 - 150 = 57 and y = 896 - 100 = 796.
    ASSERT_EQ(size, kScreen.size);
    EXPECT_EQ(toast->superview().get(), root.get());
    EXPECT_EQ(toast->frame(), (platform::Rect{size.width / 2 - 150, size.height - 100, 300, 35}));
    EXPECT_EQ(toast->numberOfLines(), 1);
    EXPECT_EQ(toast->text(), GetParam().text);
    EXPECT_EQ(toast->backgroundColor(), platform::Color::black(0.6));
    EXPECT_EQ(toast->textColor(), platform::Color::white());
    EXPECT_EQ(toast->font(), platform::Font::system(12));
    EXPECT_EQ(toast->textAlignment(), platform::TextAlignment::center);
    EXPECT_EQ(toast->layer()->cornerRadius(), 10);
    EXPECT_TRUE(toast->clipsToBounds());
    EXPECT_EQ(toast->alpha(), 1);

    screen.advance(milliseconds(3999));
    EXPECT_TRUE(screen.isShowing("toast"));
    // At four seconds it fades out over a tenth of a second, then it is gone.
    screen.advance(milliseconds(1));
    // The alpha reads 0 as soon as the fade begins, while the label stays in the view until the
    // fade ends at 4100 ms.
    EXPECT_EQ(toast->alpha(), 0);
    EXPECT_EQ(toast->superview().get(), root.get());
    screen.advance(milliseconds(99));
    EXPECT_EQ(toast->superview().get(), root.get());
    screen.advance(milliseconds(1));
    EXPECT_EQ(toast->superview().get(), nullptr);
    EXPECT_EQ(root->findView("toast").get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    AccountScreens, ToastTest,
    ::testing::Values(
        ToastCase{"SignIn", kSignIn, "btnSignin", "Username not entered!"},
        ToastCase{"PasswordReminder", kForgotPass, "btnRequest", "User name not entered!"},
        ToastCase{"UsernameReminder", kForgotUser, "btnRequest", "E-mail not entered!"},
        ToastCase{"RegisterStep1", kStep1, "btnNext", "Introducer ID not entered!"},
        ToastCase{"RegisterStep2", kStep2, "btnNext", "E-mail not entered!"},
        ToastCase{"RegisterStep3", kStep3, "btnNext", "Full name not entered!"}),
    ByName());

}  // namespace
}  // namespace accounttest
