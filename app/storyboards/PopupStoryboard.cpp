/*
 * Builds a popup as a white box over a translucent black root and registers it. The box holds a
 * title bar, six rows of a title and a detail label, and a close button. The labels start with
 * placeholder texts, and the builder stores them in the controller's numbered outlets so that the
 * texts can be replaced later.
 */
#include <memory>

#include "app/shell/PopupViewController.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

void registerPopupStoryboard() {
    Storyboard::registerScene<PopupViewController>(
        "PopupStoryboard", "popup", [](const std::shared_ptr<PopupViewController>& c) {
            auto root = scene::root(Color::black(0.4));
            // Centred across a 375-wide screen: (375 - 320) / 2 = 27.5. The frames of everything
            // inside are relative to this box.
            c->boxView = scene::add<View>(*root, "boxView", {27.5, 140, 320, 380});
            c->boxView->setBackgroundColor(Color::white());
            c->viewTitleHolder = scene::add<View>(*c->boxView, "viewTitleHolder", {0, 0, 320, 50});
            c->titleLabel =
                scene::label(*c->viewTitleHolder, "titleLabel", {10, 10, 300, 30}, "Title");
            // Addresses of the outlets in row order; both arrays need the same order and length as
            // the loop below.
            std::shared_ptr<Label>* titles[] = {&c->title1, &c->title2, &c->title3,
                                                &c->title4, &c->title5, &c->title6};
            std::shared_ptr<Label>* details[] = {&c->detail1, &c->detail2, &c->detail3,
                                                 &c->detail4, &c->detail5, &c->detail6};
            for (int i = 0; i < 6; ++i) {
                // Rows are 40 apart below the title bar. The last one, i = 5, starts at 260 and
                // ends at 290, which leaves 30 above the button.
                double y = 60 + i * 40.0;
                // Outlets count from 1, so index 0 yields the identifiers title1 and detail1.
                std::string n = std::to_string(i + 1);
                *titles[i] = scene::label(*c->boxView, "title" + n, {10, y, 130, 30}, "Title " + n);
                *details[i] =
                    scene::label(*c->boxView, "detail" + n, {150, y, 160, 30}, "Detail " + n);
            }
            c->btnHide = scene::button(*c->boxView, "btnHide", {110, 320, 100, 44}, "Close");
            c->btnHide->addTarget(c, "btnClick", &PopupViewController::btnClick,
                                  ControlEvent::touchUpInside);
            // The button is marked as closing the screen besides calling btnClick.
            c->btnHide->setClosesScreen(true);
            return root;
        });
}
