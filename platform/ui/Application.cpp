/*
 * Holds the process-wide application state and drives start-up, the main loop and shutdown. run
 * makes the calling thread the main one, launches, blocks in the loop until terminate stops it,
 * then tells the delegate. Opening an address only records it in a list guarded by urlMutex_,
 * which callers copy or drain.
 */
#include "platform/ui/Application.h"

#include <cctype>
#include <utility>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace platform {

Application& Application::shared() {
    static Application* application = new Application();  // lives as long as the process
    return *application;
}

void Application::launch(std::shared_ptr<ApplicationDelegate> delegate,
                         const std::string& mainStoryboard) {
    PLATFORM_UI_MAIN_THREAD();
    delegate_ = std::move(delegate);
    auto window = std::make_shared<Window>(screenBounds_);
    window_ = window;
    // The delegate gets the window before the root scene is made, so code run while the scene is
    // created can already reach it.
    if (delegate_) delegate_->window = window;
    window->setRootViewController(Storyboard::instantiateInitial(mainStoryboard));
    // At this point the root controller is set but the window is not yet key or visible. The
    // returned bool is not used, so false does not stop the launch.
    if (delegate_) delegate_->didFinishLaunching(*this);
    window->makeKeyAndVisible();
    if (delegate_) delegate_->didBecomeActive(*this);
}

int Application::run(std::shared_ptr<ApplicationDelegate> delegate,
                     const std::string& mainStoryboard) {
    // This has to come before launch, which checks that it is on the main thread.
    MainLoop::shared().adoptCurrentThread();
    launch(std::move(delegate), mainStoryboard);
    MainLoop::shared().run();
    if (delegate_) delegate_->willTerminate(*this);
    return 0;
}

void Application::terminate() {
    MainLoop::shared().stop();
}

// An address with a scheme: a letter, then letters, digits, "+", "." or "-", a colon, and
// something after it.
bool Application::canOpenURL(const std::string& url) const {
    const auto colon = url.find(':');
    // Both sides of the first colon need text: "tel:1" passes, while ":x" and "tel:" fail.
    if (colon == std::string::npos || colon == 0 || colon + 1 == url.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        // The character functions accept only unsigned char values or EOF, so a negative char has
        // to be converted first.
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '.' && c != '-') return false;
    }
    return true;
}

void Application::openURL(const std::string& url, std::function<void(bool)> completion) {
    const bool opened = canOpenURL(url);
    if (opened) {
        std::lock_guard lock(urlMutex_);
        openedURLs_.push_back(url);
    }
    // The completion is posted to the main loop, not called from here, so it runs without
    // urlMutex_ held and may itself open another address.
    if (completion)
        MainLoop::shared().async(
            [completion = std::move(completion), opened] { completion(opened); });
}

std::vector<std::string> Application::openedURLs() const {
    std::lock_guard lock(urlMutex_);
    return openedURLs_;
}

std::vector<std::string> Application::takeOpenedURLs() {
    std::lock_guard lock(urlMutex_);
    // Reading and emptying happen under one lock, so an address recorded meanwhile is not lost.
    return std::exchange(openedURLs_, {});
}

void Application::reset() {
    delegate_.reset();
    window_.reset();
    keyWindow_.reset();
    screenBounds_ = Rect{0, 0, 375, 667};
    std::lock_guard lock(urlMutex_);
    openedURLs_.clear();
}

}  // namespace platform
