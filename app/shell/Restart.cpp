#include "app/shell/Restart.h"

#include "app/shell/Session.h"
#include "app/shell/SplashViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// The new splash screen over the window's first screen, everything else dismissed.
void presentOverFirstScreen(ViewController& over, std::shared_ptr<SplashViewController> splash) {
    auto window = over.window();
    if (!window) window = Application::shared().keyWindow();
    auto first = window ? window->rootViewController() : nullptr;
    if (!first) {
        over.present(std::move(splash), true);
        return;
    }
    first->dismiss(false);
    first->present(std::move(splash), true);
}

void startOver(ViewController& over, Session::Cause cause) {
    // The new generation first: the new splash screen belongs to it, the screens let go do not.
    const Session::Start start = Session::shared().restart(cause);
    auto splash =
        Storyboard::instantiate<SplashViewController>("SplashStoryboard", "splashLoading");
    splash->startWith(start);
    presentOverFirstScreen(over, std::move(splash));
}

}  // namespace

void restartSession(ViewController& over) {
    startOver(over, Session::Cause::member);
}

void restartForService(ViewController& over) {
    startOver(over, Session::Cause::service);
}

void restartAfterCountdown(ViewController& over, bool endedAtOnce) {
    startOver(over,
              endedAtOnce ? Session::Cause::countdownEndedAtOnce : Session::Cause::countdownRan);
}
