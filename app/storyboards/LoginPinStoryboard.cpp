/*
 * Builds the PIN entry scene in code and registers it under a storyboard and scene name. The
 * builder receives the controller, creates its views below a dark root, stores them in the
 * controller's outlets and binds each digit button to its own handler. Digits 1 to 9 come from a
 * table and a loop; cancel, 0 and the finger image are placed by hand to form the last row.
 */
#include <memory>

#include "app/shell/LoginPinViewController.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

void registerLoginPinStoryboard() {
    Storyboard::registerScene<LoginPinViewController>(
        "LoginPinStoryBoard", "loginPinViewController",
        [](const std::shared_ptr<LoginPinViewController>& c) {
            using Screen = LoginPinViewController;
            auto root = scene::root(Color::fromRgb(20, 33, 61));
            scene::label(*root, "", {20, 60, 335, 30}, "Enter your login PIN");
            // Starts with a single space rather than an empty text, at font size 28.
            c->StarLabel = scene::label(*root, "StarLabel", {60, 110, 255, 40}, " ", 28);

            // A phone keypad: 1 2 3 / 4 5 6 / 7 8 9 / cancel 0 finger.
            struct Key {
                // Address of the controller's own outlet, so the loop can fill btn1 to btn9
                // without naming them.
                std::shared_ptr<Button>* outlet;
                const char* digit;
                void (Screen::*action)(View&);
            };
            const Key keys[] = {
                {&c->btn1, "1", &Screen::btnClick1}, {&c->btn2, "2", &Screen::btnClick2},
                {&c->btn3, "3", &Screen::btnClick3}, {&c->btn4, "4", &Screen::btnClick4},
                {&c->btn5, "5", &Screen::btnClick5}, {&c->btn6, "6", &Screen::btnClick6},
                {&c->btn7, "7", &Screen::btnClick7}, {&c->btn8, "8", &Screen::btnClick8},
                {&c->btn9, "9", &Screen::btnClick9}};
            for (int i = 0; i < 9; ++i) {
                const Key& key = keys[i];
                // Column is i % 3 and row is i / 3 in whole numbers, 90 apart. Key 6 has i = 5, so
                // column 2 and row 1 give x 242.5 and y 290. Row 3 would fall at y 470, which is
                // where the hand-placed keys go.
                Rect frame{62.5 + (i % 3) * 90.0, 200 + (i / 3) * 90.0, 70, 70};
                *key.outlet =
                    scene::button(*root, std::string("btn") + key.digit, frame, key.digit);
                (*key.outlet)
                    ->addTarget(c, std::string("btnClick") + key.digit, key.action,
                                ControlEvent::touchUpInside);
            }
            c->btnCancel = scene::button(*root, "btnCancel", {62.5, 470, 70, 70}, "Cancel");
            c->btnCancel->addTarget(c, "btnCancelClick", &Screen::btnCancelClick,
                                    ControlEvent::touchUpInside);
            c->btn0 = scene::button(*root, "btn0", {152.5, 470, 70, 70}, "0");
            c->btn0->addTarget(c, "btnClick0", &Screen::btnClick0, ControlEvent::touchUpInside);
            // An image view, not a button, and no target is added to it here.
            c->btnFinger = scene::image(*root, "btnFinger", {242.5, 470, 70, 70}, "finger");
            return root;
        });
}
