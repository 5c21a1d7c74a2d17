/*
 * Builds a toast label over a view and hands its fade and removal to an animation; a second entry
 * point does the same on the front screen's view.
 */
#include "app/screen/Toast.h"

#include <memory>

#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform;

void showToast(View& view, const std::string& text, ToastSize size, Font font) {
    const double width = size == ToastSize::compact ? 150 : 300;
    const double height = size == ToastSize::standard ? 70 : 35;
    const double above = size == ToastSize::standard ? 130 : 100;
    const Rect bounds = view.bounds();

    // Centred across and placed up from the bottom edge: in a 320 x 480 view a standard toast
    // starts at x = 160 - 150 = 10, y = 480 - 130 = 350.
    auto toast = std::make_shared<Label>(
        Rect{bounds.size.width / 2 - width / 2, bounds.size.height - above, width, height});
    toast->setIdentifier("toast");
    toast->setBackgroundColor(Color::black(0.6));
    toast->setTextColor(Color::white());
    toast->setTextAlignment(TextAlignment::center);
    toast->setFont(font);
    toast->setText(text);
    toast->setNumberOfLines(size == ToastSize::standard ? 4 : 1);
    toast->setAlpha(1);
    toast->layer()->setCornerRadius(10);
    toast->setClipsToBounds(true);
    view.addSubview(toast);

    // Both closures share ownership of the label, so it can still be removed after this function
    // returns.
    Animation::animate(
        0.1, 4.0, AnimationOptions::curveEaseOut, [toast] { toast->setAlpha(0); },
        [toast](bool) { toast->removeFromSuperview(); });
}

void showToastOnFrontScreen(const std::string& text) {
    auto window = Application::shared().keyWindow();
    // Without a key window or a top controller, the text is dropped silently.
    auto front = window ? window->topViewController() : nullptr;
    if (front) showToast(*front->view(), text, ToastSize::standard);
}
