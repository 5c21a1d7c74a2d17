/*
 * Builds the three registration steps, introducer, e-mail and personal data with payment, as
 * separate scenes of one storyboard. The builders follow one pattern: make the root, fill the
 * controller's outlets from top to bottom, attach the next button's handler, then add the busy
 * views over everything. Moving between the steps is left to the controllers; no scene here refers
 * to another.
 */
#include <memory>

#include "app/account/RegisterStep1ViewController.h"
#include "app/account/RegisterStep2ViewController.h"
#include "app/account/RegisterStep3ViewController.h"
#include "app/storyboards/AccountScenes.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

void registerRegisterStoryboard() {
    Storyboard::registerScene<RegisterStep1ViewController>(
        "RegisterStoryboard", "RegisterStep1ViewController",
        [](const std::shared_ptr<RegisterStep1ViewController>& c) {
            using Screen = RegisterStep1ViewController;
            auto root = scene::root(account_scene::kBackground);
            // An image view and not a button; it is kept in an outlet and gets no target in this
            // builder.
            c->btnExit = scene::image(*root, "btnExit", {20, 40, 30, 30}, "exit");
            scene::label(*root, "", {40, 150, 295, 30}, "Register: your introducer", 20);
            c->textFieldIntroducer = account_scene::field(*root, "textFieldIntroducer",
                                                          {40, 220, 295, 40}, "Introducer ID");
            c->btnNext = scene::button(*root, "btnNext", {40, 290, 295, 44}, "Next");
            c->btnNext->addTarget(c, "btnNextClick", &Screen::btnNextClick,
                                  ControlEvent::touchUpInside);
            // A label used as a link, so it too is reachable only through its outlet and has no
            // handler attached here.
            c->haveAccount = scene::label(*root, "haveAccount", {40, 350, 295, 30},
                                          "Have an account? Sign in", 13);
            // Called last so that the busy views end up above the form. It is handed the
            // controller's outlets, which makes them available to the controller once the scene is
            // built.
            account_scene::addBusyViews(*root, "blurView", c->blurView, c->indicator);
            return root;
        });

    Storyboard::registerScene<RegisterStep2ViewController>(
        "RegisterStoryboard", "registerStep2ViewController",
        [](const std::shared_ptr<RegisterStep2ViewController>& c) {
            using Screen = RegisterStep2ViewController;
            auto root = scene::root(account_scene::kBackground);
            c->btnExit = scene::image(*root, "btnExit", {20, 40, 30, 30}, "exit");
            scene::label(*root, "", {40, 120, 295, 30}, "Register: your e-mail", 20);
            scene::label(*root, "", {40, 165, 295, 20}, "Introducer's e-mail", 13);
            // Empty at first, ready for the introducer's address; it is a label, so the user
            // cannot edit it.
            c->textViewIntroducerEmail =
                scene::label(*root, "textViewIntroducerEmail", {40, 185, 295, 25}, "");
            c->textFieldEmail =
                account_scene::field(*root, "textFieldEmail", {40, 230, 295, 40}, "E-mail");
            // Brings up the keyboard with the characters an address needs.
            c->textFieldEmail->setKeyboardType(KeyboardType::emailAddress);
            c->btnNext = scene::button(*root, "btnNext", {40, 300, 295, 44}, "Next");
            c->btnNext->addTarget(c, "btnNextClick", &Screen::btnNextClick,
                                  ControlEvent::touchUpInside);
            c->btnChangeIntroducer = scene::label(*root, "btnChangeIntroducer", {40, 360, 295, 30},
                                                  "Change introducer", 13);
            // The blur outlet and its identifier are spelled blureView in this step and the next
            // but blurView in the first, so the name has to match the controller it belongs to.
            account_scene::addBusyViews(*root, "blureView", c->blureView, c->indicator);
            return root;
        });

    Storyboard::registerScene<RegisterStep3ViewController>(
        "RegisterStoryboard", "registerStep3ViewController",
        [](const std::shared_ptr<RegisterStep3ViewController>& c) {
            using Screen = RegisterStep3ViewController;
            auto root = scene::root(account_scene::kBackground);
            // Takes its size from the root, which therefore has to exist with its final bounds
            // first. The form is longer than in the other steps, with its last button ending at
            // 554, so it is placed in a scroll view.
            c->scroller = scene::add<ScrollView>(*root, "scroller", root->bounds());
            // The form's controls are added to the scroller, not to the root, and their frames are
            // relative to its content. A control added to the root instead would stay in place
            // while the form scrolls.
            View& form = *c->scroller;
            c->btnExit = scene::image(form, "btnExit", {20, 30, 30, 30}, "exit");
            scene::label(form, "", {40, 65, 295, 20}, "Introducer's e-mail", 13);
            c->textViewIntroducerId =
                scene::label(form, "textViewIntroducerId", {40, 85, 295, 25}, "");
            c->titlePostion =
                scene::label(form, "titlePostion", {40, 120, 150, 25}, "Position", 13);
            // Shares the line with the position title: that one ends at x 190 and this one starts
            // at 195. Both labels end at y 145, where the picker begins.
            c->textViewSelectPosion = scene::label(form, "textViewSelectPosion",
                                                   {195, 120, 140, 25}, "Select position", 13);
            // Created without rows; neither picker gets a data source or delegate in this builder.
            c->pickerPosion = scene::add<PickerView>(form, "pickerPosion", {40, 145, 295, 60});
            c->titleFullName =
                scene::label(form, "titleFullName", {40, 215, 295, 25}, "Full name", 13);
            c->textFieldFullName =
                account_scene::field(form, "textFieldFullName", {40, 240, 295, 36}, "Full name");
            scene::label(form, "", {40, 285, 295, 25}, "Registration cost", 13);
            c->pickerCost = scene::add<PickerView>(form, "pickerCost", {40, 310, 295, 60});
            // The two payment fields are 36 high and start 45 apart, which leaves 9 between them
            // and again before the label at 470.
            c->textFieldTransactionID = account_scene::field(form, "textFieldTransactionID",
                                                             {40, 380, 295, 36}, "Transaction ID");
            c->textFieldPaymentApproval = account_scene::field(
                form, "textFieldPaymentApproval", {40, 425, 295, 36}, "Payment approval");
            c->btnResendApproval = scene::label(form, "btnResendApproval", {40, 470, 295, 30},
                                                "Send the payment information again", 13);
            c->btnNext = scene::button(form, "btnNext", {40, 510, 295, 44}, "Register");
            c->btnNext->addTarget(c, "btnNextClick", &Screen::btnNextClick,
                                  ControlEvent::touchUpInside);
            // Added to the root, unlike the form, so the busy views cover the visible screen and
            // do not move with the scroll position.
            account_scene::addBusyViews(*root, "blureView", c->blureView, c->indicator);
            return root;
        });
}
