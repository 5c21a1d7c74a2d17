#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/display/ScreenCommands.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "tests/support/GuardLimit.h"

namespace support {

// A step of a screen test that could not be done; the message ends with the screen's dump.
class ScreenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Drives a window's top screen in-process the way a member would, with the display's verbs
// and the display's way of finding views and acting (platform::ScreenCommands):
//
//   ScreenDriver screen(window);
//   screen.type("textFieldEmail", "a@b.c").tap("btnSend").settle();
//   EXPECT_EQ(screen.text("toast"), "Sent");
//
// Views are named as the display names them: an identifier on the top screen, or
// LIST/ROW/identifier inside a visible cell ("tableView/3/btnMore"); `sheet/INDEX` is an
// action of the open sheet. A view that is missing, hidden or covered, or a step that cannot
// be done, throws ScreenError with the dump attached, which fails the test.
//
// Each member verb runs the main queue until idle afterwards (deferred reloads, appearance
// events), but does not wait for background work: settle() does, as the display does before
// it reads the next command. Main thread only.
class ScreenDriver {
  public:
    explicit ScreenDriver(std::shared_ptr<platform::Window> window);

    // A key window the size of the screen with `root`, shown, and the main queue run.
    static ScreenDriver show(std::shared_ptr<platform::ViewController> root);

    const std::shared_ptr<platform::Window>& window() const { return commands_.window(); }
    // The shared layer, for what the verbs below do not cover.
    platform::ScreenCommands& commands() { return commands_; }

    // Finding.
    std::shared_ptr<platform::View> view(std::string_view path) const;
    template <class T>
    std::shared_ptr<T> find(std::string_view path) const {
        auto found = std::dynamic_pointer_cast<T>(view(path));
        if (!found) fail("view \"" + std::string(path) + "\" is not a " + className(typeid(T)));
        return found;
    }
    // Whether the view is on the screen and visible (never throws).
    bool isShowing(std::string_view path) const;
    // The view's text as the dump shows it (a secure field masked).
    std::string text(std::string_view path) const;
    // The views on the screen a member would touch (enabled controls, views with a tap
    // gesture, editable text views, pickers, lists) that a finger cannot reach now, each as
    // "ID: reason" in reading order; empty when every one can be reached. A scene laid out
    // right gives none while the screen is idle.
    std::vector<std::string> untouchable() const;

    // Screens: the class the dump's `screen` line names, its controller, and the controller
    // whose views the member uses (the selected tab's under a tab bar).
    std::string screenName() const;
    std::shared_ptr<platform::ViewController> screenController() const;
    template <class T>
    std::shared_ptr<T> topController() const {
        auto top = std::dynamic_pointer_cast<T>(commands_.reader().topController());
        if (!top) fail("the top screen is not a " + className(typeid(T)));
        return top;
    }
    // The alert or action sheet open over the screen, or null.
    std::shared_ptr<platform::AlertController> sheet() const;

    // The member's verbs.
    ScreenDriver& tap(std::string_view path);
    ScreenDriver& type(std::string_view path, const std::string& text);
    ScreenDriver& select(std::string_view path, int row);
    ScreenDriver& scroll(std::string_view path, int row);
    ScreenDriver& segment(std::string_view path, int index);
    ScreenDriver& pick(std::string_view path, int component, int row);
    ScreenDriver& tab(int index);
    ScreenDriver& image(const std::filesystem::path& file);
    // Lets time pass as the display's `wait` does (a manual clock is advanced).
    ScreenDriver& wait(double seconds);
    // One line of the display's input, run the same way (without the settling the display
    // does afterwards). Returns the error the display would print ("" when it was done).
    std::string command(std::string_view line);

    // The main loop.
    std::size_t runUntilIdle();
    bool runUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = kGuardLimit);
    bool runUntilQuiescent(std::chrono::milliseconds limit = kGuardLimit);
    // Until quiescent, as the display before each command; throws when the limit passes.
    ScreenDriver& settle(std::chrono::milliseconds limit = kGuardLimit);
    // Runs the loop until the view shows; throws when the limit passes.
    ScreenDriver& waitUntilShowing(std::string_view path,
                                   std::chrono::milliseconds limit = kGuardLimit);
    // Moves the manual clock forward, firing the timers on the way; throws without one.
    ScreenDriver& advance(double seconds);
    ScreenDriver& advance(platform::Duration by);

    // What the display would print now.
    std::string dump() const { return commands_.dump(); }
    // The addresses opened since the last verb began.
    std::vector<std::string> openedURLs() const { return commands_.openedSinceLastCommand(); }

    [[noreturn]] void fail(const std::string& message) const;

  private:
    ScreenDriver& check(const platform::CommandResult& result);
    static std::string className(const std::type_info& type);

    platform::ScreenCommands commands_;
};

}  // namespace support
