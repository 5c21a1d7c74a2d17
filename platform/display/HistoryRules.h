#pragma once

#include <string_view>

#include "platform/display/ScreenCommands.h"

namespace platform {

// Which command lines the line editor's history keeps, so that Up never gives a secret back.
// A line is judged by the screen it meets, before it runs (the PIN lock's last key leads to
// another screen), and it is kept once it has run, unless:
// - it names a view that takes secrets (a secure field, a view marked with
//   View::setSecretInput or one inside it: a PIN pad's key), run or failed, malformed or not;
//   or
// - it failed, and its first word is no command (a slip such as `typ ID TEXT`, or a password
//   typed on its own), or the view it names is not on the screen (a slipped name, or a line
//   typed ahead of the screen it was meant for).
// What this costs: a slipped command or view name is not given back by Up to be mended; it is
// typed again (Tab completes both). Main thread only.
class HistoryRules {
  public:
    HistoryRules(std::string_view line, const ScreenCommands& screen);

    // Whether the history keeps the line once it has run; `failed` when it printed an error.
    bool keeps(bool failed) const { return !secret_ && !(failed && slip_); }

  private:
    bool secret_ = false;
    bool slip_ = false;
};

}  // namespace platform
