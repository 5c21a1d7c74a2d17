#pragma once

#include <memory>

#include "platform/dispatch/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// The service's pause: its message and the time left, counted down each second; at the end
// the session starts over.
class SplashTimerViewController : public platform::ViewController {
  public:
    ~SplashTimerViewController() override;
    std::string className() const override { return "SplashTimerViewController"; }
    void viewDidLoad() override;

    void btnQRClick(platform::View&) { toggleQrCode(); }
    void btnQRTextClick(platform::View&) { toggleQrCode(); }
    void toggleQrCode();
    void setupTimer();
    void timerTick(platform::Timer& timer);

    std::shared_ptr<platform::Label> timerText;
    // Its tag holds the seconds left.
    std::shared_ptr<platform::Label> timerTime;
    std::shared_ptr<platform::ImageView> imageLogo;
    std::shared_ptr<platform::Button> btnQrText;
    std::shared_ptr<platform::Button> btnQR;

  private:
    std::shared_ptr<platform::Timer> timerClass;
    bool firstTick_ = true;  // the tick fired at loading has not run yet
};
