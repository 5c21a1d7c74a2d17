#pragma once

#include <memory>
#include <string>

#include "app/api/RegisterStep1Api.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

// Registration, first step: the introducer's ID. Once the service accepts it, the
// introducer's e-mail, the ID and whether the newcomer may choose a hand are kept for the
// next steps, and step 2 opens.
class RegisterStep1ViewController : public ServiceScreen {
  public:
    std::string className() const override { return "RegisterStep1ViewController"; }
    void viewDidLoad() override;

    void HaveAccountTapped();
    void exitTapped();
    void btnNextClick(platform::View&);
    void sendRegisterStep1();

    void deliverRegisterStep1Reply(RegisterStep1Received reply);
    void handleRegisterStep1Reply(const RegisterStep1Received& reply);

    // Outlets.
    std::shared_ptr<platform::ActivityIndicator> indicator;
    std::shared_ptr<platform::BlurView> blurView;
    std::shared_ptr<platform::TextField> textFieldIntroducer;
    std::shared_ptr<platform::Label> haveAccount;
    std::shared_ptr<platform::Button> btnNext;
    std::shared_ptr<platform::ImageView> btnExit;

  protected:
    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;

  private:
    // The introducer sent with the latest request: what the service checked, whatever the
    // field holds when the reply comes.
    std::string sentIntroducerId_;
};
