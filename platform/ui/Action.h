#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

class View;

// One target-action pair: a weakly held target, the action's name and the call that
// reaches the target's method. The name identifies the action (two pairs with the same
// target and name are the same action) and lets the display and driver report it.
// An action whose target has gone does nothing.
class Action {
  public:
    using Invoke = std::function<void(View& sender)>;

    Action() = default;

    // Target and member function. The sender is passed as the parameter's type; an action
    // whose sender is not of that type does nothing. The target may be a base of the
    // method's class (a controller's shared_from_this()).
    template <class Target, class Object, class Sender>
    requires std::is_base_of_v<View, Sender>
    static Action make(const std::shared_ptr<Target>& target, std::string name,
                       void (Object::*method)(Sender&)) {
        std::weak_ptr<Target> weak = target;
        Invoke invoke = [weak, method](View& sender) {
            auto strong = weak.lock();
            if (!strong) return;
            Object* object = castTarget<Object>(strong.get());
            Sender* typed = dynamic_cast<Sender*>(&sender);
            if (object && typed) (object->*method)(*typed);
        };
        return Action(std::weak_ptr<void>(target), keyOf(target.get()), std::move(name),
                      std::move(invoke));
    }

    // Target and member function that ignores the sender.
    template <class Target, class Object>
    static Action make(const std::shared_ptr<Target>& target, std::string name,
                       void (Object::*method)()) {
        std::weak_ptr<Target> weak = target;
        Invoke invoke = [weak, method](View&) {
            auto strong = weak.lock();
            if (!strong) return;
            if (Object* object = castTarget<Object>(strong.get())) (object->*method)();
        };
        return Action(std::weak_ptr<void>(target), keyOf(target.get()), std::move(name),
                      std::move(invoke));
    }

    // Target and any callable taking the target and the sender (for adapters).
    template <class Target, class F>
    requires std::is_invocable_v<F, Target&, View&>
    static Action make(const std::shared_ptr<Target>& target, std::string name, F function) {
        std::weak_ptr<Target> weak = target;
        Invoke invoke = [weak, function = std::move(function)](View& sender) {
            if (auto strong = weak.lock()) function(*strong, sender);
        };
        return Action(std::weak_ptr<void>(target), keyOf(target.get()), std::move(name),
                      std::move(invoke));
    }

    // A block without a target; identified by its name alone.
    static Action block(std::string name, Invoke invoke) {
        return Action({}, nullptr, std::move(name), std::move(invoke));
    }

    const std::string& name() const { return name_; }
    // Identity of the target (null for blocks); compared, never dereferenced.
    const void* targetKey() const { return targetKey_; }
    std::shared_ptr<void> target() const { return target_.lock(); }
    // False once a target-bound action's target has been destroyed.
    bool isAlive() const { return targetKey_ == nullptr || !target_.expired(); }

    // Same target and same name. The address alone is not the target: a new object may live
    // where a destroyed one did, so the ownership (which outlives neither) must match too.
    bool sameAs(const Action& other) const {
        return targetKey_ == other.targetKey_ && name_ == other.name_ &&
               !target_.owner_before(other.target_) && !other.target_.owner_before(target_);
    }

    void operator()(View& sender) const {
        if (invoke_ && isAlive()) invoke_(sender);
    }

    // The address of the whole object, so a target passed through different bases is one key.
    template <class Target>
    static const void* keyOf(Target* target) {
        if constexpr (std::is_polymorphic_v<Target>) {
            return dynamic_cast<const void*>(target);
        } else {
            return target;
        }
    }

  private:
    Action(std::weak_ptr<void> target, const void* key, std::string name, Invoke invoke)
        : target_(std::move(target)),
          targetKey_(key),
          name_(std::move(name)),
          invoke_(std::move(invoke)) {}

    template <class Object, class Target>
    static Object* castTarget(Target* target) {
        if constexpr (std::is_base_of_v<Object, Target>) {
            return target;
        } else if constexpr (std::is_polymorphic_v<Target>) {
            return dynamic_cast<Object*>(target);
        } else {
            static_assert(std::is_base_of_v<Target, Object>, "unrelated target and method class");
            return static_cast<Object*>(target);
        }
    }

    std::weak_ptr<void> target_;
    const void* targetKey_ = nullptr;
    std::string name_;
    Invoke invoke_;
};

}  // namespace platform
