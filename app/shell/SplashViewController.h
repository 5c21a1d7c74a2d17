#pragma once

#include <string>

#include "app/api/PanelStatusApi.h"
#include "app/api/TokenApi.h"
#include "platform/ui/ViewController.h"

// The first screen, and the restart of the whole session: a session token, the panel
// status, then the route to the countdown, the sign-in choice, the lock or the tab bar.
// Its own ladder starts over in place instead of presenting another splash screen.
class SplashViewController : public platform::ViewController {
  public:
    // Token renewals in a row for one start, and starts over in place in a row, before the
    // member is told to try later.
    static constexpr int kMaxTokenRequests = 3;
    static constexpr int kMaxStartsOver = 3;
    static constexpr double kTokenRetryPause = 1.0;  // seconds

    std::string className() const override { return "SplashViewController"; }
    void viewDidLoad() override;

    // How a splash screen set up before it loads begins: its token request comes after a
    // pause, or it asks nothing and tells the member to try later.
    void startAfterPause() { start_ = Start::afterPause; }
    void startNever() { start_ = Start::never; }

    // Entered on the session's queue.
    void handleTokenReply(const TokenModelReceived& reply, const std::string& tag);
    void deliverPanelStatusReply(PanelStatusReceived reply);
    void handlePanelStatusReply(const PanelStatusReceived& reply);

    void showToast(const std::string& text);

  private:
    bool wasLetGo() const;
    void requestToken();
    void requestTokenAfterPause();
    void afterToken(const std::string& tag);
    void afterRefusedToken(const TokenModelReceived& reply);
    void startOver();
    void route();

    enum class Start { atOnce, afterPause, never };

    // Main queue only.
    Start start_ = Start::atOnce;
    int tokenRequests_ = 1;
    int startsOver_ = 0;
};
