/*
 * Stands between start-up and the PIN lock when the stored lock type is the finger one, and is
 * also reached from the finger image on the PIN lock.
 */
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

// The fingerprint option: leads on to the PIN lock, with the share toggle.
class SplashFingerViewController : public platform::ViewController {
  public:
    std::string className() const override { return "SplashFingerViewController"; }
    void viewDidLoad() override;

    // Both QR buttons lead to one toggle, so either can undo what the other did.
    void btnQRClick(platform::View&) { toggleQrCode(); }
    void btnQRTextClick(platform::View&) { toggleQrCode(); }
    void toggleQrCode();
    void UseLoginBtnClick(platform::View&);

    std::shared_ptr<platform::ImageView> fingerImageView;
    std::shared_ptr<platform::Button> btnUsePin;
    std::shared_ptr<platform::ImageView> imageLogo;
    std::shared_ptr<platform::Button> btnQrText;
    std::shared_ptr<platform::Button> btnQR;
};
