#pragma once

#include <memory>
#include <string>

#include "app/api/PasswordReminderApi.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

// A forgotten password: the service mails a new one to the member of the user name given,
// and sign-in opens with a message saying so.
class ForgotPassViewController : public ServiceScreen {
  public:
    std::string className() const override { return "ForgotPassViewController"; }
    void viewDidLoad() override;

    void backTapped();
    void btnRequestClick(platform::View&);
    void sendPasswordReminder();

    void deliverPasswordReminderReply(PasswordReminderReceived reply);
    void handlePasswordReminderReply(const PasswordReminderReceived& reply);

    // Outlets.
    std::shared_ptr<platform::ActivityIndicator> indicator;
    std::shared_ptr<platform::BlurView> blureView;
    std::shared_ptr<platform::TextField> textFieldUsername;
    std::shared_ptr<platform::Button> btnRequest;
    std::shared_ptr<platform::ImageView> btnBack;

  protected:
    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;
};
