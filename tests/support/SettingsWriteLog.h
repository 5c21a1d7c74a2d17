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

// Every state the settings file is given while it lives, with the file made to follow each
// write at once: the worst timing for values that belong together, as when the program is
// killed between two writes. Main thread only.
class SettingsFileStates {
  public:
    SettingsFileStates() {
        auto& store = platform::UserDefaults::standard();
        store.flush();
        store.observeFileWrites([state = state_](const std::string& text) {
            std::lock_guard lock(state->mutex);
            state->texts.push_back(text);
        });
        store.observeWrites([](const std::string&, const std::string&) {
            platform::UserDefaults::standard().flush();
        });
    }
    ~SettingsFileStates() {
        auto& store = platform::UserDefaults::standard();
        store.observeWrites(nullptr);
        store.observeFileWrites(nullptr);
        store.flush();
    }
    SettingsFileStates(const SettingsFileStates&) = delete;
    SettingsFileStates& operator=(const SettingsFileStates&) = delete;

    // The file's texts so far, in order.
    std::vector<std::string> texts() const {
        platform::UserDefaults::standard().flush();
        std::lock_guard lock(state_->mutex);
        return state_->texts;
    }

  private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> texts;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace support
