#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {

// Storyboards: a registry of scene builders keyed by storyboard name and identifier.
// A scene builder receives the new controller, builds its views, gives every outlet view its
// outlet name as identifier, connects the outlets and actions, and returns the root view,
// which the controller takes when its view loads (viewDidLoad then runs once).
//
//   Storyboard::registerScene<SplashViewController>("SplashStoryboard", "splashLoading",
//       [](const std::shared_ptr<SplashViewController>& c) { ...; return root; });
//   auto splash = Storyboard::instantiate<SplashViewController>("SplashStoryboard",
//   "splashLoading");
//
// An unknown (storyboard, identifier) pair, or a scene whose controller is not of the asked
// class, is a packaging error of the program's resources: the program stops with a message
// on standard error and abort().
class Storyboard {
  public:
    template <class T>
    using Builder = std::function<std::shared_ptr<View>(const std::shared_ptr<T>&)>;
    using Factory = std::function<std::shared_ptr<ViewController>()>;

    // Registers (or replaces) a scene whose controller is made by `make` (make_shared<T>()
    // when absent).
    template <class T>
    static void registerScene(const std::string& storyboard, const std::string& identifier,
                              Builder<T> builder, std::function<std::shared_ptr<T>()> make = {}) {
        Factory factory = [make]() -> std::shared_ptr<ViewController> {
            if (make) return make();
            return std::make_shared<T>();
        };
        ViewBuilder build = [builder](const std::shared_ptr<ViewController>& controller) {
            return builder ? builder(std::static_pointer_cast<T>(controller)) : nullptr;
        };
        registerFactory(storyboard, identifier, typeDisplayName(typeid(T)), std::move(factory),
                        std::move(build));
    }
    // The scene that the application opens first for this storyboard.
    static void setInitialScene(const std::string& storyboard, const std::string& identifier);

    static bool hasScene(const std::string& storyboard, const std::string& identifier);
    static void unregisterScene(const std::string& storyboard, const std::string& identifier);
    static void unregisterStoryboard(const std::string& storyboard);

    // The scene's controller, of whatever class it has.
    static std::shared_ptr<ViewController> instantiate(const std::string& storyboard,
                                                       const std::string& identifier);
    template <class T>
    static std::shared_ptr<T> instantiate(const std::string& storyboard,
                                          const std::string& identifier) {
        auto controller = instantiate(storyboard, identifier);
        auto typed = std::dynamic_pointer_cast<T>(controller);
        if (!typed) wrongClass(storyboard, identifier, *controller, typeDisplayName(typeid(T)));
        return typed;
    }
    static std::shared_ptr<ViewController> instantiateInitial(const std::string& storyboard);

    // The object form, as screens write it.
    static Storyboard named(std::string name) { return Storyboard(std::move(name)); }
    const std::string& name() const { return name_; }
    template <class T = ViewController>
    std::shared_ptr<T> instantiateViewController(const std::string& identifier) const {
        return instantiate<T>(name_, identifier);
    }

    [[noreturn]] static void packagingError(const std::string& message);

  private:
    using ViewBuilder =
        std::function<std::shared_ptr<View>(const std::shared_ptr<ViewController>&)>;

    explicit Storyboard(std::string name) : name_(std::move(name)) {}
    static void registerFactory(const std::string& storyboard, const std::string& identifier,
                                std::string className, Factory make, ViewBuilder build);
    [[noreturn]] static void wrongClass(const std::string& storyboard,
                                        const std::string& identifier,
                                        const ViewController& controller,
                                        const std::string& wanted);

    std::string name_;
};

}  // namespace platform
