/*
 * Offers sign-in and registration when the splash screen finds no stored user id; either choice
 * presents a new screen over this one.
 */
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

// The splash choice: sign in or register, with the share toggle.
class SplashBtnViewController : public platform::ViewController {
  public:
    std::string className() const override { return "SplashBtnViewController"; }
    void viewDidLoad() override;

    // The two QR buttons act as one control, so both handlers call the same toggle.
    void btnQRClick(platform::View&) { toggleQrCode(); }
    void btnQRTextClick(platform::View&) { toggleQrCode(); }
    void toggleQrCode();
    void signInClick(platform::View&);
    void registerClick(platform::View&);

    std::shared_ptr<platform::ImageView> imageLogo;
    std::shared_ptr<platform::Button> btnQrText;
    std::shared_ptr<platform::Button> btnQR;
    std::shared_ptr<platform::Button> btnRegister;
    std::shared_ptr<platform::Button> btnSignin;
};
