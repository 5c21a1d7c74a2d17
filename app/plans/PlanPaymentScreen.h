#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/api/PlanPayment.h"
#include "app/api/SendApprovalApi.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"

// The payment form the seven plan screens share: an option segment with the amount to pay,
// the payment way, the transaction ID and approval, the send button and the button that has
// the payment information mailed. Each screen adds its operation, and its option segment and
// information button under their own outlet names.
class PlanPaymentScreen : public ServiceScreen {
  public:
    // What sets the two kinds of form apart, besides their outlets.
    struct Form {
        std::string transactionCheck;  // the toasts of the checks on the first payment way
        std::string approvalCheck;
        bool freeOptionSkipsChecks;  // an option whose cost reads as the number 0 needs none
        std::string busyTitle;       // the send button's, while its request is out
        std::string repliedTitle;    // the send button's, after any reply
        RequestTag planTag;          // the plan request's tag
    };
    static constexpr RequestTag kApprovalTag{"approval"};
    // The plan request of each kind of form.
    static constexpr RequestTag kUpgradeTag{"normal"};
    static constexpr RequestTag kActivationTag{"binary"};
    static inline const std::string kInformationBusyTitle = "Sending payment information...";
    static inline const std::string kInformationTitle = "Click here to get payment information!";
    static inline const std::string kInformationSent =
        "Payment information has been send to your email!";

    void viewDidLoad() override;

    void btnIncreaseClick(platform::View&);
    void btnBackClick(platform::View&);
    // The payment information mailed to the member's address; no check first. A second mail
    // is harmless: each tap sends one, also while an earlier one is out.
    void sendSendApproval();
    void deliverSendApprovalReply(SendApprovalReceived reply);
    void handleSendApprovalReply(const SendApprovalReceived& reply);

    // Outlets every plan screen has.
    std::shared_ptr<platform::Label> youShouldPay;
    std::shared_ptr<platform::TextField> paymentApprovalTextField;
    std::shared_ptr<platform::TextField> transactionIdTextField;
    std::shared_ptr<platform::SegmentedControl> paymentWaySegment;
    std::shared_ptr<platform::Button> btnIncrease;

  protected:
    // `options` is the screen's option list in SaveData, copied when the screen loads.
    PlanPaymentScreen(Form form, const RowList& options)
        : form_(std::move(form)), savedOptions_(options) {}

    virtual platform::SegmentedControl& optionSegment() const = 0;
    virtual platform::Button& informationButton() const = 0;
    // The screen's own plan request: takePayment, then its operation.
    virtual void sendPlanRequest() = 0;

    // The pay label for the selected option.
    void showAmountToPay();
    // The checks of the first payment way, then the busy title; the payment as it stands, or
    // nothing when a check stopped the request (its toast shown) or a payment is out.
    std::optional<PlanPayment> takePayment();
    // The send button's title, then the service's message or the ladder.
    void handlePlanReply(const PlanReplyRecord& reply);
    // The deliver step of every reply: the session's queue waits for the handler.
    template <class Screen, class Received>
    void handOverReply(void (Screen::*handle)(const Received&), Received reply) {
        envelope::handOver(envelope::HandOver::sync, sharedAs<Screen>(), handle, std::move(reply));
    }

    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;

    // The options, index for index with the option segment's segments. Main queue only.
    RowList costSegment{Row{}};

  private:
    const Row& selectedOption() const;

    Form form_;
    const RowList& savedOptions_;
};
