/*
 * Passes each step of a screen test to the shared command layer and turns a failed result into a
 * ScreenError that carries the screen's dump. The chained verbs go through check(), which throws
 * on failure and otherwise drains the main queue, so that the next step meets the screen after its
 * deferred work. Lookups go through view(), which throws, or isShowing(), which only answers. All
 * loop functions act on the one shared MainLoop, so drivers in the same process share its queue
 * and clock.
 */
#include "tests/support/ScreenDriver.h"

#include <algorithm>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ListView.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextView.h"

namespace support {

using namespace platform;

ScreenDriver::ScreenDriver(std::shared_ptr<Window> window) : commands_(std::move(window)) {
    // Read back from commands_, since the parameter has been moved from by now.
    if (!commands_.window()) throw ScreenError("ScreenDriver: no window");
}

ScreenDriver ScreenDriver::show(std::shared_ptr<ViewController> root) {
    // Adopted first, so that showing the window and the drain below both happen with this thread
    // as the loop's.
    MainLoop::shared().adoptCurrentThread();
    auto window = std::make_shared<Window>();
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    ScreenDriver driver(window);
    driver.runUntilIdle();
    return driver;
}

std::string ScreenDriver::className(const std::type_info& type) {
    return typeDisplayName(type);
}

void ScreenDriver::fail(const std::string& message) const {
    throw ScreenError(message + "\n--- screen ---\n" + dump());
}

ScreenDriver& ScreenDriver::check(const CommandResult& result) {
    // Fails before the queue runs, so the dump shows the screen as the failed step left it.
    if (!result) fail(result.error);
    runUntilIdle();
    return *this;
}

std::shared_ptr<View> ScreenDriver::view(std::string_view path) const {
    auto found = commands_.find(path);
    if (!found) fail(found.error);
    return found.view;
}

bool ScreenDriver::isShowing(std::string_view path) const {
    return static_cast<bool>(commands_.find(path));
}

std::string ScreenDriver::text(std::string_view path) const {
    return ScreenReader::shownText(*view(path));
}

// Works in two passes over each view: first whether a member would touch it at all, then whether a
// touch is refused. A view nobody would touch is left out even when it is covered.
std::vector<std::string> ScreenDriver::untouchable() const {
    std::vector<std::string> refused;
    auto screen = commands_.reader().screenController();
    // Asks only for a view that is already loaded, so that this query does not load one itself;
    // without one the list is empty.
    auto root = screen ? screen->viewIfLoaded() : nullptr;
    if (!root) return refused;
    for (const auto& view : ScreenReader::readingOrder(*root)) {
        auto control = std::dynamic_pointer_cast<Control>(view);
        auto textView = std::dynamic_pointer_cast<TextView>(view);
        // One reason is enough: a disabled control still counts when it also has an enabled tap
        // recognizer.
        const bool touched =
            (control && control->isEnabled()) || (textView && textView->isEditable()) ||
            std::dynamic_pointer_cast<PickerView>(view) ||
            std::dynamic_pointer_cast<ListView>(view) ||
            std::any_of(view->gestureRecognizers().begin(), view->gestureRecognizers().end(),
                        [](const auto& recognizer) {
                            return dynamic_cast<TapGestureRecognizer*>(recognizer.get()) &&
                                   recognizer->isEnabled();
                        });
        if (!touched) continue;
        // The result is false when the touch is refused, so `!why` picks the refusals and
        // why.error holds the reason.
        if (auto why = ScreenCommands::touchRefused(*view, view->identifier()); !why)
            refused.push_back(view->identifier() + ": " + why.error);
    }
    return refused;
}

std::string ScreenDriver::screenName() const {
    auto screen = screenController();
    return screen ? screen->className() : "none";
}

std::shared_ptr<ViewController> ScreenDriver::screenController() const {
    return commands_.reader().screenController();
}

std::shared_ptr<AlertController> ScreenDriver::sheet() const {
    return commands_.reader().sheet();
}

ScreenDriver& ScreenDriver::tap(std::string_view path) {
    return check(commands_.tap(path));
}

ScreenDriver& ScreenDriver::type(std::string_view path, const std::string& text) {
    return check(commands_.type(path, text));
}

ScreenDriver& ScreenDriver::select(std::string_view path, int row) {
    return check(commands_.select(path, row));
}

ScreenDriver& ScreenDriver::scroll(std::string_view path, int row) {
    return check(commands_.scroll(path, row));
}

ScreenDriver& ScreenDriver::segment(std::string_view path, int index) {
    return check(commands_.segment(path, index));
}

ScreenDriver& ScreenDriver::pick(std::string_view path, int component, int row) {
    return check(commands_.pick(path, component, row));
}

ScreenDriver& ScreenDriver::tab(int index) {
    return check(commands_.tab(index));
}

ScreenDriver& ScreenDriver::image(const std::filesystem::path& file) {
    return check(commands_.image(file));
}

ScreenDriver& ScreenDriver::wait(double seconds) {
    return check(commands_.wait(seconds));
}

// Reports failure as text where the other verbs throw. A line that does not parse returns before
// anything runs; a command that fails still drains the queue, unlike in check().
std::string ScreenDriver::command(std::string_view line) {
    std::string error;
    const auto parsed = ScreenCommand::parse(line, error);
    if (!parsed) return error;
    auto result = commands_.perform(*parsed);
    runUntilIdle();
    return result.error;
}

std::size_t ScreenDriver::runUntilIdle() {
    return MainLoop::shared().runUntilIdle();
}

bool ScreenDriver::runUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds limit) {
    return MainLoop::shared().runUntil(condition, limit);
}

bool ScreenDriver::runUntilQuiescent(std::chrono::milliseconds limit) {
    return MainLoop::shared().runUntilQuiescent(limit);
}

ScreenDriver& ScreenDriver::settle(std::chrono::milliseconds limit) {
    // The activity count in the message is read after the limit has passed, so it tells what is
    // still running then.
    if (!runUntilQuiescent(limit))
        fail("the program did not become quiescent within " + std::to_string(limit.count()) +
             " ms (" + std::to_string(MainLoop::shared().activity()) + " background activities)");
    return *this;
}

ScreenDriver& ScreenDriver::waitUntilShowing(std::string_view path,
                                             std::chrono::milliseconds limit) {
    if (!runUntil([&] { return isShowing(path); }, limit)) {
        // The condition above yields only true or false, so the lookup is repeated here for its
        // reason.
        auto found = commands_.find(path);
        fail("view \"" + std::string(path) + "\" did not show within " +
             std::to_string(limit.count()) + " ms: " + found.error);
    }
    return *this;
}

ScreenDriver& ScreenDriver::advance(double seconds) {
    // For example, 0.25 asks for 250 ms; with a whole-number tick count, anything finer than one
    // tick is cut towards zero.
    return advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)));
}

ScreenDriver& ScreenDriver::advance(Duration by) {
    auto& loop = MainLoop::shared();
    // fail() does not return, so the loop is advanced only on a manual clock. Unlike the verbs,
    // this does not go through check(), so no separate drain follows.
    if (!loop.clock()->isManual()) fail("advance needs a manual clock on the main loop");
    loop.advance(by);
    return *this;
}

}  // namespace support
