#include "app/shell/Session.h"

#include <algorithm>
#include <chrono>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/ViewController.h"

using namespace platform;

Session& Session::shared() {
    static Session session;
    return session;
}

Session::Start Session::restart(Cause cause) {
    ++generation_;
    const TimePoint now = MainLoop::shared().now();
    const bool recent = lastAsked_ && now - *lastAsked_ < seconds(kInARowWindow);
    const bool inARow = (cause == Cause::service && recent) || cause == Cause::countdownEndedAtOnce;
    if (!inARow) {
        startsInARow_ = 0;
        longPauses_ = 0;
        return {};
    }
    // A countdown that ended at once, long after the last start: a row of its own.
    if (!recent) startsInARow_ = 0;
    if (++startsInARow_ <= kQuickStartsInARow) return {seconds(kQuickPause), false};
    return {longPause(), true};
}

void Session::startAsked() {
    lastAsked_ = MainLoop::shared().now();
}

Duration Session::longPause() {
    const double pause = std::min(kFirstLongPause * (1 << std::min(longPauses_, 8)), kLongestPause);
    if (pause < kLongestPause) ++longPauses_;
    return seconds(pause);
}

void Session::resetForTesting() {
    generation_ = 0;
    startsInARow_ = 0;
    longPauses_ = 0;
    lastAsked_.reset();
}

void Session::setInARowForTesting(int startsInARow, TimePoint lastAsked) {
    startsInARow_ = startsInARow;
    lastAsked_ = lastAsked;
}

bool SessionStamp::letGo(const ViewController& screen) const {
    return !screen.window() && generation_ != Session::shared().generation();
}
