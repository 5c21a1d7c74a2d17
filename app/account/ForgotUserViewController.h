/*
 * Declares the screen that asks for a user name reminder by e-mail address, with the send, the two
 * stages of its reply and the hook for repeating it.
 */
#pragma once

#include <memory>
#include <string>

#include "app/api/UsernameReminderApi.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

// A forgotten user name: the service mails it to the e-mail address given, and sign-in opens
// with a message saying so.
class ForgotUserViewController : public ServiceScreen {
  public:
    std::string className() const override { return "ForgotUserViewController"; }
    void viewDidLoad() override;

    void backTapped();
    void btnRequestClick(platform::View&);
    void sendUsernameReminder();

    // Takes the reply by value so that it can be moved into the queued call of the handler, which
    // is the stage that touches the views.
    void deliverUsernameReminderReply(UsernameReminderReceived reply);
    void handleUsernameReminderReply(const UsernameReminderReceived& reply);

    // Outlets.
    std::shared_ptr<platform::ActivityIndicator> indicator;
    std::shared_ptr<platform::BlurView> blurView;
    std::shared_ptr<platform::TextField> textFieldEmail;
    std::shared_ptr<platform::Button> btnRequest;
    std::shared_ptr<platform::ImageView> btnBack;

  protected:
    void showToast(const std::string& text) override;
    // Returns true only for this screen's own request tag.
    bool repeatAction(const std::string& tag) override;
};
