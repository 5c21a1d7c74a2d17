#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Action.h"
#include "platform/ui/View.h"

namespace platform {

// Control events; a set of them is a bit mask.
enum class ControlEvent : std::uint32_t {
    touchUpInside = 1u << 0,
    valueChanged = 1u << 1,
    editingChanged = 1u << 2,
    editingDidBegin = 1u << 3,
    editingDidEnd = 1u << 4,
    allEvents = 0xffffffffu,
};
constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
    return static_cast<ControlEvent>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool contains(ControlEvent set, ControlEvent event) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(event)) != 0;
}
const char* eventName(ControlEvent event);

enum class ControlState { normal, highlighted, disabled, selected };

// A view that sends actions to targets on events (buttons, fields, segments).
// Setting a property in code sends no event; only the member's gestures (the user...
// functions, or sendActions) do.
class Control : public View {
  public:
    Control();
    explicit Control(Rect frame);

    // Connects `method` of `target` (held weakly) under `name` to the events. The method takes
    // the sender (any View-derived type) or nothing. Adding an identical (target, name, event)
    // again keeps one.
    //   button->addTarget(self, "btnClick", &Screen::btnClick, ControlEvent::touchUpInside);
    template <class Target, class Method>
    void addTarget(const std::shared_ptr<Target>& target, std::string name, Method method,
                   ControlEvent events) {
        addAction(Action::make(target, std::move(name), method), events);
    }
    void addAction(Action action, ControlEvent events);
    // Removes the target's actions named `name` (every action when empty) for the events.
    // A null target matches every target.
    template <class Target>
    void removeTarget(const std::shared_ptr<Target>& target, const std::string& name = {},
                      ControlEvent events = ControlEvent::allEvents) {
        removeTargetKey(target ? Action::keyOf(target.get()) : nullptr, name, events);
    }
    void removeTarget(std::nullptr_t, const std::string& name = {},
                      ControlEvent events = ControlEvent::allEvents) {
        removeTargetKey(nullptr, name, events);
    }
    void removeTargetKey(const void* targetKey, const std::string& name, ControlEvent events);
    void removeAllTargets();

    // The actions for one event, in the order added.
    std::vector<Action> actions(ControlEvent event) const;
    std::vector<std::string> actionNames(ControlEvent event) const;
    bool hasActions(ControlEvent event) const { return !actions(event).empty(); }
    // Every (event, action) pair, in the order added.
    struct Connection {
        ControlEvent event;
        Action action;
    };
    const std::vector<Connection>& connections() const { return connections_; }

    // Sends the actions of every event in `events`, in the order they were added, with this
    // control as sender. The member's gestures come here.
    void sendActions(ControlEvent events);

    // The member taps the control: touch-up-inside, unless it is disabled. False when disabled.
    bool userTap();

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // The state whose title and image are shown.
    ControlState state() const;

  private:
    std::vector<Connection> connections_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace platform
