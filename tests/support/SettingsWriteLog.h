#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace support {

// Every write to the settings store while it lives, in order, from whatever thread, as the
// store takes it (its file follows later, on the store's own queue), and those made off the
// main thread, where the shell stores nothing.
class SettingsWriteLog {
  public:
    using Write = std::pair<std::string, std::string>;

    SettingsWriteLog() {
        // Shared with the observer, which a write already under way may still call.
        platform::UserDefaults::standard().observeWrites(
            [state = state_](const std::string& key, const std::string& value) {
                const bool onMain = platform::MainLoop::shared().isCurrent();
                std::lock_guard lock(state->mutex);
                state->writes.emplace_back(key, value);
                if (!onMain) state->offMain.emplace_back(key, value);
            });
    }
    ~SettingsWriteLog() { platform::UserDefaults::standard().observeWrites(nullptr); }
    SettingsWriteLog(const SettingsWriteLog&) = delete;
    SettingsWriteLog& operator=(const SettingsWriteLog&) = delete;

    std::vector<Write> writes() const {
        std::lock_guard lock(state_->mutex);
        return state_->writes;
    }
    std::vector<Write> writesOffMain() const {
        std::lock_guard lock(state_->mutex);
        return state_->offMain;
    }

  private:
    struct State {
        std::mutex mutex;
        std::vector<Write> writes;
        std::vector<Write> offMain;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace support
