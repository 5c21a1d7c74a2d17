/*
 * Makes view controllers from scenes held in one process-wide registry, keyed by storyboard name
 * and identifier. Registration stores a factory and a view builder; instantiate copies them out,
 * makes the controller, tells it its names and hands it the built view. A separate table names a
 * storyboard's initial scene, which instantiateInitial looks up before going the same way. One
 * mutex guards both tables, and a scene that can't be found or made ends the program in
 * packagingError.
 */
#include "platform/ui/Storyboard.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

namespace {

struct Scene {
    std::string className;
    Storyboard::Factory make;
    std::function<std::shared_ptr<View>(const std::shared_ptr<ViewController>&)> build;
};

struct Registry {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Scene> scenes;
    std::map<std::string, std::string> initial;
};

// The object is never deleted, so it also stays usable while static destructors run at exit.
Registry& registry() {
    static Registry* r = new Registry();  // scenes may be registered from static initialisers
    return *r;
}

}  // namespace

void Storyboard::registerFactory(const std::string& storyboard, const std::string& identifier,
                                 std::string className, Factory make, ViewBuilder build) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.scenes[{storyboard, identifier}] =
        Scene{std::move(className), std::move(make), std::move(build)};
}

void Storyboard::setInitialScene(const std::string& storyboard, const std::string& identifier) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The scene need not be registered yet; the check comes when it is instantiated.
    r.initial[storyboard] = identifier;
}

bool Storyboard::hasScene(const std::string& storyboard, const std::string& identifier) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.scenes.count({storyboard, identifier}) > 0;
}

void Storyboard::unregisterScene(const std::string& storyboard, const std::string& identifier) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.scenes.erase({storyboard, identifier});
}

void Storyboard::unregisterStoryboard(const std::string& storyboard) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto it = r.scenes.begin(); it != r.scenes.end();) {
        // erase returns the next entry, so the loop never advances an iterator that was just
        // erased.
        it = it->first.first == storyboard ? r.scenes.erase(it) : std::next(it);
    }
    r.initial.erase(storyboard);
}

std::shared_ptr<ViewController> Storyboard::instantiate(const std::string& storyboard,
                                                        const std::string& identifier) {
    // A copy, so that the factory and builder run after the lock is released: they may use the
    // registry themselves, and this mutex must not be locked twice by one thread.
    Scene scene;
    std::string missing;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.scenes.find({storyboard, identifier});
        if (it != r.scenes.end()) {
            scene = it->second;
        } else {
            bool knownStoryboard = false;
            // Serves the message alone: a wrong identifier in a known storyboard reads differently
            // from an unknown storyboard.
            for (const auto& entry : r.scenes) knownStoryboard |= entry.first.first == storyboard;
            missing = knownStoryboard
                          ? "storyboard \"" + storyboard + "\" has no scene \"" + identifier + "\""
                          : "no storyboard \"" + storyboard + "\" (asked for scene \"" +
                                identifier + "\")";
        }
    }
    if (!missing.empty()) packagingError(missing);
    auto controller = scene.make ? scene.make() : nullptr;
    if (!controller)
        packagingError("storyboard \"" + storyboard + "\" scene \"" + identifier +
                       "\" made no controller");
    // Done before the builder runs, so the controller already has its names while its views are
    // built.
    controller->setStoryboardInfo(storyboard, identifier);
    if (scene.build) controller->setSceneView(scene.build(controller));
    return controller;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitial(const std::string& storyboard) {
    std::string identifier;
    {
        // The lock ends with this block, because instantiate takes the same mutex.
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.initial.find(storyboard);
        if (it != r.initial.end()) identifier = it->second;
    }
    if (identifier.empty())
        packagingError("storyboard \"" + storyboard + "\" has no initial scene");
    return instantiate(storyboard, identifier);
}

void Storyboard::wrongClass(const std::string& storyboard, const std::string& identifier,
                            const ViewController& controller, const std::string& wanted) {
    packagingError("storyboard \"" + storyboard + "\" scene \"" + identifier + "\" is a " +
                   controller.className() + ", not a " + wanted);
}

void Storyboard::packagingError(const std::string& message) {
    std::fprintf(stderr, "packaging error: %s\n", message.c_str());
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace platform
