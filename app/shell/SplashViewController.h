#pragma once

#include <string>

#include "app/api/PanelStatusApi.h"
#include "app/api/TokenApi.h"
#include "app/screen/ServiceScreen.h"
#include "app/shell/Session.h"
#include "platform/ui/ViewController.h"

// The first screen, and the restart of the whole session: a session token, the panel
// status, then the route to the countdown, the sign-in choice, the lock or the tab bar.
// Its own ladder starts over in place instead of presenting another splash screen.
class SplashViewController : public platform::ViewController {
  public:
    // Token renewals in a row for one start, a second apart (as on every screen), and starts
    // over in place in a row, before the member is told to try later and the start is tried
    // again after the session's long pause.
    static constexpr int kMaxTokenRequests = ServiceScreen::kMaxTokenRequests;
    static constexpr int kMaxStartsOver = 3;
    static constexpr double kTokenRetryPause = ServiceScreen::kTokenRetryPause;  // seconds

    std::string className() const override { return "SplashViewController"; }
    void viewDidLoad() override;

    // How a splash screen set up before it loads begins (a restart's pace); at once unless set.
    void startWith(Session::Start start) { start_ = start; }

    // Entered on the session's queue.
    void handleTokenReply(const TokenModelReceived& reply, const std::string& tag);
    void deliverPanelStatusReply(PanelStatusReceived reply);
    void handlePanelStatusReply(const PanelStatusReceived& reply);

    void showToast(const std::string& text);

  private:
    bool wasLetGo() const { return session_.letGo(*this); }
    void begin(Session::Start start);
    void requestToken();
    void afterTokenReply(const TokenModelReceived& reply, const std::string& tag);
    void startOver();
    void tryAgainLater();
    void route();

    // Main queue only.
    const SessionStamp session_;
    Session::Start start_;
    int tokenRequests_ = 1;
    int startsOver_ = 0;
};
