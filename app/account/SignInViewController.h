#pragma once

#include <memory>
#include <string>

#include "app/api/SignInApi.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

// Sign-in with a user name and password; on success the member's identity is stored and the
// tab bar opens. Shows once the message an earlier screen left for it.
class SignInViewController : public ServiceScreen {
  public:
    std::string className() const override { return "SignInViewController"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void dontHaveAccountTapped();
    void exitTapped();
    void passTapped();
    void userTap();
    void signInClick(platform::View&);
    void sendSignIn();

    void deliverSignInReply(SignInReceived reply);
    void handleSignInReply(const SignInReceived& reply);

    // Outlets.
    std::shared_ptr<platform::BlurView> blureView;
    std::shared_ptr<platform::ActivityIndicator> indicator;
    std::shared_ptr<platform::TextField> textFieldPassword;
    std::shared_ptr<platform::TextField> textFieldUserName;
    std::shared_ptr<platform::Label> dontHaveAccountBtn;
    std::shared_ptr<platform::Label> userNameBtn;
    std::shared_ptr<platform::Label> forgotPasswordBtn;
    std::shared_ptr<platform::Button> btnSignin;
    std::shared_ptr<platform::ImageView> btnExit;

  protected:
    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;
};
