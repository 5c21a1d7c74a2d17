/*
 * Keeps a control's connections between events and actions and runs them when an event is sent. A
 * connection holds a single event, so addAction splits a mask into separate entries, and removal
 * and sending test entries one event at a time. A tap goes through userTap, which checks the
 * enabled flag, then sendActions, which looks up the actions for each event and calls them with
 * the control as sender.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/MainThread.h"

namespace platform {

const char* eventName(ControlEvent event) {
    switch (event) {
        case ControlEvent::touchUpInside:
            return "touchUpInside";
        case ControlEvent::valueChanged:
            return "valueChanged";
        case ControlEvent::editingChanged:
            return "editingChanged";
        case ControlEvent::editingDidBegin:
            return "editingDidBegin";
        case ControlEvent::editingDidEnd:
            return "editingDidEnd";
        case ControlEvent::allEvents:
            return "allEvents";
    }
    // Reached by a value that is no single named event, such as two events joined with |.
    return "?";
}

namespace {
// The events a mask is split into, in the order they are sent. An event left out of this list can
// be neither connected nor sent.
constexpr ControlEvent singleEvents[] = {
    ControlEvent::touchUpInside, ControlEvent::valueChanged, ControlEvent::editingChanged,
    ControlEvent::editingDidBegin, ControlEvent::editingDidEnd};
}

Control::Control() = default;

Control::Control(Rect frame) : View(frame) {}

void Control::addAction(Action action, ControlEvent events) {
    PLATFORM_UI_MAIN_THREAD();
    // Connections to destroyed targets do nothing; a reused cell would pile them up.
    std::erase_if(connections_, [](const Connection& c) { return !c.action.isAlive(); });
    // A mask of touchUpInside | valueChanged adds two entries, and allEvents adds five, so one
    // event can later be removed without the others.
    for (ControlEvent event : singleEvents) {
        if (!contains(events, event)) continue;
        const bool known = std::any_of(
            connections_.begin(), connections_.end(),
            [&](const Connection& c) { return c.event == event && c.action.sameAs(action); });
        if (!known) connections_.push_back({event, action});
    }
}

void Control::removeTargetKey(const void* key, const std::string& name, ControlEvent events) {
    PLATFORM_UI_MAIN_THREAD();
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [&](const Connection& c) {
                                          // All three conditions must hold. A null key matches any
                                          // target and an empty name matches any action, so
                                          // passing both clears the given events entirely.
                                          return contains(events, c.event) &&
                                                 (!key || c.action.targetKey() == key) &&
                                                 (name.empty() || c.action.name() == name);
                                      }),
                       connections_.end());
}

void Control::removeAllTargets() {
    PLATFORM_UI_MAIN_THREAD();
    connections_.clear();
}

std::vector<Action> Control::actions(ControlEvent event) const {
    std::vector<Action> found;
    for (const auto& c : connections_)
        if (contains(event, c.event)) found.push_back(c.action);
    return found;
}

std::vector<std::string> Control::actionNames(ControlEvent event) const {
    std::vector<std::string> names;
    for (const auto& a : actions(event)) names.push_back(a.name());
    return names;
}

void Control::sendActions(ControlEvent events) {
    PLATFORM_UI_MAIN_THREAD();
    auto keep = weak_from_this().lock();  // a handler may remove the control from its screen
    for (ControlEvent event : singleEvents) {
        if (!contains(events, event)) continue;
        // actions() returns a copy, so a handler may add or remove connections during the loop. An
        // action removed by an earlier handler of the same event still gets its call; later events
        // see the changed list.
        for (const auto& action : actions(event)) action(*this);
    }
}

bool Control::userTap() {
    // The enabled flag is tested here and not in sendActions, so code that calls sendActions
    // directly also reaches the actions of a disabled control.
    if (!enabled_) return false;
    sendActions(ControlEvent::touchUpInside);
    return true;
}

void Control::setEnabled(bool enabled) {
    PLATFORM_UI_MAIN_THREAD();
    enabled_ = enabled;
}

void Control::setSelected(bool selected) {
    PLATFORM_UI_MAIN_THREAD();
    selected_ = selected;
}

void Control::setHighlighted(bool highlighted) {
    PLATFORM_UI_MAIN_THREAD();
    highlighted_ = highlighted;
}

ControlState Control::state() const {
    // Several flags can be set at once, and the first match wins: a disabled control that is also
    // selected reports disabled.
    if (!enabled_) return ControlState::disabled;
    if (highlighted_) return ControlState::highlighted;
    if (selected_) return ControlState::selected;
    return ControlState::normal;
}

}  // namespace platform
