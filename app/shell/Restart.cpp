#include "app/shell/Restart.h"

#include "app/shell/SaveData.h"
#include "app/shell/SplashViewController.h"
#include "platform/ui/Storyboard.h"

namespace {

std::shared_ptr<SplashViewController> newSplash() {
    return platform::Storyboard::instantiate<SplashViewController>("SplashStoryboard",
                                                                   "splashLoading");
}

}  // namespace

void restartSession(platform::ViewController& over) {
    over.present(newSplash(), true);
}

void restartAfterCountdown(platform::ViewController& over, bool endedAtOnce) {
    auto splash = newSplash();
    if (!endedAtOnce) {
        SaveData::countdownsEndedAtOnce = 0;
    } else if (++SaveData::countdownsEndedAtOnce > SplashViewController::kMaxStartsOver) {
        splash->startNever();
    } else {
        splash->startAfterPause();
    }
    over.present(splash, true);
}
