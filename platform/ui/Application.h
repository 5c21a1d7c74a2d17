#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

class Application;
class Window;

// The application's delegate. The defaults do nothing; didFinishLaunching answers true.
class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&) { return true; }
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void didBecomeActive(Application&) {}
    virtual void willTerminate(Application&) {}

    // Filled by the platform when it opens the main storyboard.
    std::shared_ptr<Window> window;
};

// The running application: its delegate, its key window, the screen size and the addresses
// it was asked to open. Main thread only, except openedURLs/takeOpenedURLs.
class Application {
  public:
    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    // The screen in points (375 x 667 unless set).
    Rect screenBounds() const { return screenBounds_; }
    void setScreenBounds(Rect bounds) { screenBounds_ = bounds; }

    // Start-up without running the loop: a window the size of the screen whose root is the
    // initial scene of the main storyboard, given to the delegate, made key and visible;
    // then didFinishLaunching. An unknown storyboard is a packaging error.
    void launch(std::shared_ptr<ApplicationDelegate> delegate, const std::string& mainStoryboard);
    // launch, then the main loop until terminate(); then willTerminate. Returns 0.
    int run(std::shared_ptr<ApplicationDelegate> delegate, const std::string& mainStoryboard);
    // Stops the loop that run() started.
    void terminate();

    // Opening an address outside the application: it is recorded (the display prints it)
    // and the completion, if any, is told whether it was opened (an address with a scheme).
    bool canOpenURL(const std::string& url) const;
    void openURL(const std::string& url, std::function<void(bool)> completion = {});
    std::vector<std::string> openedURLs() const;
    std::vector<std::string> takeOpenedURLs();

    // Forgets the delegate, the key window and the opened addresses (between tests).
    void reset();

  private:
    friend class Window;
    Application() = default;
    void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

    std::shared_ptr<ApplicationDelegate> delegate_;
    std::shared_ptr<Window> window_;  // the window launch made (the application keeps it)
    std::weak_ptr<Window> keyWindow_;
    Rect screenBounds_{0, 0, 375, 667};
    mutable std::mutex urlMutex_;
    std::vector<std::string> openedURLs_;
};

}  // namespace platform
