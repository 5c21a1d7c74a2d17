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
    const bool recent = lastRestartGoes_ && now - *lastRestartGoes_ < seconds(kInARowWindow);
    const bool inARow = (cause == Cause::service && recent) || cause == Cause::countdownEndedAtOnce;
    Start start;
    if (!inARow) {
        startsInARow_ = 0;
        longPauses_ = 0;
    } else {
        // A countdown that ended at once, long after the last restart: a row of its own.
        if (!recent) startsInARow_ = 0;
        start = ++startsInARow_ <= kQuickStartsInARow ? Start{seconds(kQuickPause), false}
                                                      : Start{longPause(), true};
    }
    // Counted from when its start goes, so that the restart that follows a long pause is still
    // in the row and the pause keeps growing.
    lastRestartGoes_ = now + start.pause;
    return start;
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
    lastRestartGoes_.reset();
}

void Session::setInARowForTesting(int startsInARow, TimePoint lastRestartWent) {
    startsInARow_ = startsInARow;
    lastRestartGoes_ = lastRestartWent;
}

bool SessionStamp::letGo(const ViewController& screen) const {
    return !screen.window() && generation_ != Session::shared().generation();
}
