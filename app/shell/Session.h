#pragma once

#include <optional>

#include "platform/dispatch/Clock.h"

namespace platform {
class ViewController;
}

// The member's session, as restarts start it over. Main queue only.
//
// Each restart begins a new generation. A screen made in an earlier generation and no longer
// in the window was let go by a restart: what its requests bring back belongs to a session
// that is over, so it stores no token, asks for none and repeats nothing.
//
// It also paces the restarts that come in a row (one asked for by the service soon after the
// last restart, or a countdown that ended at its first tick): the first goes at once, the next
// kQuickStartsInARow after a short pause; then the member is told to try later, and each
// further one waits a long pause, doubling up to a cap. The program's own start is no restart:
// a session code soon after it starts over at once. A splash screen whose own tries are
// spent waits the same long pause. The service is never given up on: once it answers again,
// the member is in within one pause.
class Session {
  public:
    static constexpr int kQuickStartsInARow = 3;
    static constexpr double kQuickPause = 1.0;       // seconds
    static constexpr double kFirstLongPause = 30.0;  // seconds
    static constexpr double kLongestPause = 300.0;   // seconds
    // A restart that comes within this long of the last restart's start (its pause included)
    // is in a row with it.
    static constexpr double kInARowWindow = 10.0;  // seconds

    enum class Cause { member, service, countdownRan, countdownEndedAtOnce };

    // How a start begins: after `pause`, and with the member told to try later first.
    struct Start {
        platform::Duration pause{};
        bool tryLater = false;
    };

    static Session& shared();

    unsigned generation() const { return generation_; }

    // A restart: a new generation, and how its splash screen starts.
    Start restart(Cause cause);
    // A splash screen whose own tries are spent tries again after this long pause; each one
    // doubles the next, until a restart that is not in a row.
    platform::Duration longPause();

    // Back to a new process's session (tests start each case from there); and a session that
    // had `startsInARow` restarts in a row, the last one's start gone at `lastRestartWent`.
    void resetForTesting();
    void setInARowForTesting(int startsInARow, platform::TimePoint lastRestartWent);

  private:
    Session() = default;

    unsigned generation_ = 0;
    int startsInARow_ = 0;
    int longPauses_ = 0;
    std::optional<platform::TimePoint> lastRestartGoes_;
};

// The generation a screen was made in, for its one test of having been let go.
class SessionStamp {
  public:
    SessionStamp() : generation_(Session::shared().generation()) {}
    // Out of the window, and made before the last restart.
    bool letGo(const platform::ViewController& screen) const;

  private:
    unsigned generation_;
};
