#include "app/shell/Restart.h"

#include <chrono>

#include "app/shell/SaveData.h"
#include "app/shell/SplashViewController.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

enum class Pace { member, service, countdownRan, countdownEndedAtOnce };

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

void startOver(ViewController& over, Pace pace) {
    const TimePoint now = MainLoop::shared().now();
    const bool recent =
        SaveData::lastRestart &&
        now - *SaveData::lastRestart < std::chrono::duration_cast<Duration>(
                                           std::chrono::duration<double>(kRestartInARowWindow));
    SaveData::lastRestart = now;
    ++SaveData::restarts;
    if (!recent) SaveData::restartsInARow = 0;
    const bool inARow = (pace == Pace::service && recent) || pace == Pace::countdownEndedAtOnce;

    auto splash =
        Storyboard::instantiate<SplashViewController>("SplashStoryboard", "splashLoading");
    if (!inARow) {
        SaveData::restartsInARow = 0;
    } else if (++SaveData::restartsInARow > SplashViewController::kMaxStartsOver) {
        splash->startNever();
    } else {
        splash->startAfterPause();
    }
    presentOverFirstScreen(over, std::move(splash));
}

}  // namespace

void restartSession(ViewController& over) {
    startOver(over, Pace::member);
}

void restartForService(ViewController& over) {
    startOver(over, Pace::service);
}

void restartAfterCountdown(ViewController& over, bool endedAtOnce) {
    startOver(over, endedAtOnce ? Pace::countdownEndedAtOnce : Pace::countdownRan);
}
