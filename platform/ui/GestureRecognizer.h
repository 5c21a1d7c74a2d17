#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Action.h"

namespace platform {

class View;

// Recognises a gesture on its view and sends its actions. The sender passed to an action is
// the recognizer's view (handlers that need the recognizer keep it themselves).
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
  public:
    GestureRecognizer() = default;
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    template <class Target, class Method>
    void addTarget(const std::shared_ptr<Target>& target, std::string name, Method method) {
        addAction(Action::make(target, std::move(name), method));
    }
    // An identical (target, name) pair is kept once.
    void addAction(Action action);
    // Removes the target's actions named `name` (all of them when empty); null: any target.
    template <class Target>
    void removeTarget(const std::shared_ptr<Target>& target, const std::string& name = {}) {
        removeTargetKey(target ? Action::keyOf(target.get()) : nullptr, name);
    }
    void removeTargetKey(const void* targetKey, const std::string& name);
    const std::vector<Action>& actions() const { return actions_; }
    std::vector<std::string> actionNames() const;

    std::shared_ptr<View> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // The gesture happened: sends every action with the view as sender. Does nothing when
    // disabled, detached, or the view does not take user interaction.
    bool recognize();

  private:
    friend class View;
    std::weak_ptr<View> view_;
    std::vector<Action> actions_;
    bool enabled_ = true;
};

class TapGestureRecognizer : public GestureRecognizer {
  public:
    TapGestureRecognizer() = default;

    template <class Target, class Method>
    static std::shared_ptr<TapGestureRecognizer> make(const std::shared_ptr<Target>& target,
                                                      std::string name, Method method) {
        auto recognizer = std::make_shared<TapGestureRecognizer>();
        recognizer->addTarget(target, std::move(name), method);
        return recognizer;
    }

    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int taps) { taps_ = taps; }

  private:
    int taps_ = 1;
};

}  // namespace platform
