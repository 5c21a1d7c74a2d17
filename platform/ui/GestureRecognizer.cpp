/*
 * Keeps the actions attached to a gesture and runs them when recognize is called. Adding drops
 * actions whose target is gone and ignores duplicates, so setting up the same target repeatedly
 * does not multiply the calls.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/MainThread.h"
#include "platform/ui/View.h"

namespace platform {

void GestureRecognizer::addAction(Action action) {
    PLATFORM_UI_MAIN_THREAD();
    std::erase_if(actions_, [](const Action& a) { return !a.isAlive(); });  // destroyed targets
    for (const auto& existing : actions_)
        if (existing.sameAs(action)) return;
    actions_.push_back(std::move(action));
}

void GestureRecognizer::removeTargetKey(const void* key, const std::string& name) {
    PLATFORM_UI_MAIN_THREAD();
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(),
                                  [&](const Action& a) {
                                      // A null key or an empty name acts as a wildcard, so giving
                                      // neither removes every action.
                                      return (!key || a.targetKey() == key) &&
                                             (name.empty() || a.name() == name);
                                  }),
                   actions_.end());
}

std::vector<std::string> GestureRecognizer::actionNames() const {
    std::vector<std::string> names;
    for (const auto& a : actions_) names.push_back(a.name());
    return names;
}

bool GestureRecognizer::recognize() {
    PLATFORM_UI_MAIN_THREAD();
    // The locked pointer also keeps the view alive until the last action has returned.
    auto view = view_.lock();
    if (!enabled_ || !view || !view->isUserInteractionEnabled()) return false;
    // An action may drop the last outside reference to this recognizer, so hold one until the end.
    auto keep = weak_from_this().lock();
    auto actions = actions_;  // an action may change the list
    for (const auto& action : actions) action(*view);
    // True means the gesture was accepted, even if no actions were attached.
    return true;
}

}  // namespace platform
