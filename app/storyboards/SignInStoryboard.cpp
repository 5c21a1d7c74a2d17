/*
 * Builds the sign-in screen and the two reminder screens, for a forgotten password and a forgotten
 * user name, and registers them under SignInStoryboard. The reminders share one template, which is
 * told what differs: the texts, the identifiers and the outlets to fill. All three scenes end by
 * adding the busy views, so these come after the controls they are meant to cover.
 */
#include <memory>

#include "app/account/ForgotPassViewController.h"
#include "app/account/ForgotUserViewController.h"
#include "app/account/SignInViewController.h"
#include "app/storyboards/AccountScenes.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// A reminder: a heading, one field, the request button and the back image.
template <class Screen>
std::shared_ptr<View> reminderScene(const std::shared_ptr<Screen>& c, const std::string& heading,
                                    const std::string& fieldIdentifier,
                                    std::shared_ptr<TextField>& field,
                                    const std::string& placeholder,
                                    const std::string& blurIdentifier,
                                    std::shared_ptr<BlurView>& blur) {
    // The text field and the blur arrive as references to the controller's own outlets, because
    // the two screens name those members differently. btnBack, btnRequest and indicator have one
    // name on both, so they are reached through c; another screen can use this template only if it
    // has these members and a btnRequestClick method.
    auto root = scene::root(account_scene::kBackground);
    c->btnBack = scene::image(*root, "btnBack", {20, 40, 30, 30}, "back");
    scene::label(*root, "", {40, 150, 295, 30}, heading, 20);
    // Assigning through the reference is what fills the controller's outlet.
    field = account_scene::field(*root, fieldIdentifier, {40, 220, 295, 40}, placeholder);
    c->btnRequest = scene::button(*root, "btnRequest", {40, 290, 295, 44}, "Send");
    c->btnRequest->addTarget(c, "btnRequestClick", &Screen::btnRequestClick,
                             ControlEvent::touchUpInside);
    account_scene::addBusyViews(*root, blurIdentifier, blur, c->indicator);
    return root;
}

}  // namespace

void registerSignInStoryboard() {
    Storyboard::registerScene<SignInViewController>(
        "SignInStoryboard", "signInViewController",
        [](const std::shared_ptr<SignInViewController>& c) {
            auto root = scene::root(account_scene::kBackground);
            // An image view in spite of its name, so no touch action is attached here, unlike for
            // the sign-in button below.
            c->btnExit = scene::image(*root, "btnExit", {20, 40, 30, 30}, "exit");
            scene::image(*root, "", {137, 90, 100, 100}, "logo_splash");
            c->textFieldUserName =
                account_scene::field(*root, "textFieldUserName", {40, 230, 295, 40}, "User name");
            c->textFieldPassword = account_scene::field(*root, "textFieldPassword",
                                                        {40, 285, 295, 40}, "Password", true);
            c->btnSignin = scene::button(*root, "btnSignin", {40, 350, 295, 44}, "Sign In");
            c->btnSignin->addTarget(c, "signInClick", &SignInViewController::signInClick,
                                    ControlEvent::touchUpInside);
            // This and the next two are labels, not buttons: the builder only places them and
            // stores them in the outlets, without wiring an action.
            c->forgotPasswordBtn = scene::label(*root, "forgotPasswordBtn", {40, 410, 140, 30},
                                                "Forgot password?", 13);
            c->userNameBtn =
                scene::label(*root, "userNameBtn", {195, 410, 140, 30}, "Forgot user name?", 13);
            c->dontHaveAccountBtn = scene::label(*root, "dontHaveAccountBtn", {40, 460, 295, 30},
                                                 "Don't have an account? Register", 13);
            account_scene::addBusyViews(*root, "blureView", c->blureView, c->indicator);
            return root;
        });

    Storyboard::registerScene<ForgotPassViewController>(
        "SignInStoryboard", "forgotPassViewController",
        [](const std::shared_ptr<ForgotPassViewController>& c) {
            // The identifier is spelled like the member it belongs to, "blureView" here and
            // "blurView" on the other reminder. Making the two alike means changing the controller
            // as well as the string.
            return reminderScene(c, "Forgot password", "textFieldUsername", c->textFieldUsername,
                                 "User name", "blureView", c->blureView);
        });

    Storyboard::registerScene<ForgotUserViewController>(
        "SignInStoryboard", "forgotUserViewController",
        [](const std::shared_ptr<ForgotUserViewController>& c) {
            return reminderScene(c, "Forgot user name", "textFieldEmail", c->textFieldEmail,
                                 "E-mail", "blurView", c->blurView);
        });
}
