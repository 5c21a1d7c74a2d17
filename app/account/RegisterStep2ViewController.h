#pragma once

#include <memory>
#include <string>

#include "app/api/RegisterStep2Api.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

// Registration, second step: the newcomer's e-mail address under the introducer of step 1.
// Once the service accepts it, the address is kept and step 3 opens.
class RegisterStep2ViewController : public ServiceScreen {
  public:
    std::string className() const override { return "RegisterStep2ViewController"; }
    void viewDidLoad() override;

    void ChangeIntrducerTapped();
    void exitTapped();
    void btnNextClick(platform::View&);
    void sendRegisterStep2();

    void deliverRegisterStep2Reply(RegisterStep2Received reply);
    void handleRegisterStep2Reply(const RegisterStep2Received& reply);

    // Outlets.
    std::shared_ptr<platform::Button> btnNext;
    std::shared_ptr<platform::Label> btnChangeIntroducer;
    std::shared_ptr<platform::ImageView> btnExit;
    std::shared_ptr<platform::TextField> textFieldEmail;
    std::shared_ptr<platform::Label> textViewIntroducerEmail;
    std::shared_ptr<platform::BlurView> blureView;
    std::shared_ptr<platform::ActivityIndicator> indicator;

  protected:
    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;

  private:
    // The address sent with the latest request: what the service accepted, whatever the
    // field holds when the reply comes.
    std::string sentEmail_;
};
