/*
 * Counts down a number of seconds that the splash screen stored in SaveData, then restarts the
 * session. viewDidLoad reads the stored values, starts a repeating timer and runs one tick at
 * once; from then on each tick shows the label's tag and lowers it, until it finds no time left. A
 * start value of "-1" shows the message without a countdown.
 */
#include "app/shell/SplashTimerViewController.h"

#include <chrono>
#include <cstdlib>
#include <utility>

#include "app/screen/QrToggle.h"
#include "app/shell/Restart.h"
#include "app/shell/SaveData.h"

using namespace platform;

namespace {

// h:mm:ss, with division and remainder truncating toward zero.
std::string timeText(std::int64_t t) {
    // 3725 gives h 1, r 125, m 2 and s 5, shown as "1:02:05"; r below 600 means a one-digit
    // minute.
    const std::int64_t h = t / 3600, r = t % 3600, m = r / 60, s = r % 60;
    return std::to_string(h) + ":" + (r < 600 ? "0" : "") + std::to_string(m) + ":" +
           (s < 10 ? "0" : "") + std::to_string(s);
}

}  // namespace

SplashTimerViewController::~SplashTimerViewController() {
    if (timerClass) timerClass->invalidate();
}

void SplashTimerViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setupTimer();
}

void SplashTimerViewController::toggleQrCode() {
    ::toggleQrCode(*btnQrText, *btnQR, *imageLogo);
}

void SplashTimerViewController::setupTimer() {
    // Text that does not begin with a number reads as 0, which ends the countdown at the first
    // tick.
    timerTime->setTag(std::strtoll(SaveData::timer.c_str(), nullptr, 10));
    timerText->setText(SaveData::message);
    if (timerTime->tag() == -1) {
        timerTime->setText("");
        return;
    }
    // The screen owns the timer, so a strong capture in its callback would keep both alive.
    std::weak_ptr<SplashTimerViewController> weak = sharedAs<SplashTimerViewController>();
    timerClass = Timer::scheduled(std::chrono::seconds(1), true, [weak](Timer& timer) {
        if (auto self = weak.lock()) self->timerTick(timer);
    });
    timerTick(*timerClass);
}

void SplashTimerViewController::timerTick(Timer&) {
    const bool atLoading = std::exchange(firstTick_, false);
    const std::int64_t t = timerTime->tag();
    timerTime->setText(timeText(t));
    // From "3" the ticks find 3, 2, 1 and 0, so the restart comes about three seconds after
    // loading.
    if (t > 0) {  // t - 1 cannot overflow, even for the smallest number the service may send
        timerTime->setTag(t - 1);
        return;
    }
    timerTime->setTag(-1);
    timerTime->setText("");
    timerClass->invalidate();
    SaveData::timer = "";
    SaveData::message = "";
    restartAfterCountdown(*this, atLoading);
}
