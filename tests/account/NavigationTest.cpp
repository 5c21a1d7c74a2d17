/*
 * Taps each link between the account screens and checks that the target opens on top of the
 * current screen without a request. Even a step back, such as from a reminder to sign-in, presents
 * a new screen, so the old one stays underneath.
 */
#include <string>

#include "AccountTest.h"

using support::service;

namespace accounttest {
namespace {

// One tap: the scene it starts from, the view tapped and the class of the screen expected.
struct Move {
    std::string name;
    Scene from;
    std::string tap;
    std::string opens;
};

class NavigationTest : public AccountTest, public ::testing::WithParamInterface<Move> {};

TEST_P(NavigationTest, OpensANewScreenOverThisOne) {
    const Move& move = GetParam();
    auto screen = open(move.from);
    auto before = screen.screenController();
    // Taken after opening, as step 3 sends a request of its own when it opens.
    const auto requestsBefore = service().requests().size();

    screen.tap(move.tap).settle();
    EXPECT_EQ(screen.screenName(), move.opens);
    // Two screens can share a class, so the objects are compared as well as the names.
    EXPECT_NE(screen.screenController(), before);
    // Stacked, never dismissed.
    EXPECT_EQ(screen.screenController()->presentingViewController(), before);
    EXPECT_EQ(service().requests().size(), requestsBefore);
}

// Every exit row leads to SplashBtnViewController, whichever step it starts from.
INSTANTIATE_TEST_SUITE_P(
    Taps, NavigationTest,
    ::testing::Values(
        Move{"ChoiceToSignIn", kSplashChoice, "btnSignin", "SignInViewController"},
        Move{"ChoiceToRegister", kSplashChoice, "btnRegister", "RegisterStep1ViewController"},
        Move{"SignInToPasswordReminder", kSignIn, "forgotPasswordBtn", "ForgotPassViewController"},
        Move{"SignInToUsernameReminder", kSignIn, "userNameBtn", "ForgotUserViewController"},
        Move{"SignInToRegister", kSignIn, "dontHaveAccountBtn", "RegisterStep1ViewController"},
        Move{"SignInExit", kSignIn, "btnExit", "SplashBtnViewController"},
        Move{"PasswordReminderBack", kForgotPass, "btnBack", "SignInViewController"},
        Move{"UsernameReminderBack", kForgotUser, "btnBack", "SignInViewController"},
        Move{"Step1ToSignIn", kStep1, "haveAccount", "SignInViewController"},
        Move{"Step1Exit", kStep1, "btnExit", "SplashBtnViewController"},
        Move{"Step2ChangeIntroducer", kStep2, "btnChangeIntroducer", "RegisterStep1ViewController"},
        Move{"Step2Exit", kStep2, "btnExit", "SplashBtnViewController"},
        Move{"Step3Exit", kStep3, "btnExit", "SplashBtnViewController"}),
    ByName());

}  // namespace
}  // namespace accounttest
