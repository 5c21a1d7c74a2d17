#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/RegisterCostApi.h"
#include "app/api/RegisterStep3Api.h"
#include "app/api/SendApprovalApi.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

// Registration, last step: the hand under the introducer (when the introducer allows a
// choice), the registration cost from the service's list, the full name and the payment.
// On success sign-in opens with the service's message. The payment information can be
// mailed again at any time.
class RegisterStep3ViewController : public ServiceScreen,
                                    public platform::PickerViewDelegate,
                                    public platform::PickerViewDataSource,
                                    public platform::ScrollViewDelegate {
  public:
    // Shown instead of sending when there is no cost row with an id to send.
    static inline const std::string kNoCostMessage = "Registration cost not available!";

    std::string className() const override { return "RegisterStep3ViewController"; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void exitTapped();
    void ResendApprovalTapped();
    void btnNextClick(platform::View&);
    void sendRegisterStep3();

    // Both pickers.
    int numberOfComponents(platform::PickerView& picker) override;
    int numberOfRowsInComponent(platform::PickerView& picker, int component) override;
    std::optional<std::string> titleForRow(platform::PickerView& picker, int row,
                                           int component) override;
    void didSelectRow(platform::PickerView& picker, int row, int component) override;

    void deliverRegisterCostReply(RegisterCostReceived reply);
    void handleRegisterCostReply(const RegisterCostReceived& reply);
    void deliverRegisterStep3Reply(RegisterStep3Received reply);
    void handleRegisterStep3Reply(const RegisterStep3Received& reply);
    void deliverSendApprovalReply(SendApprovalReceived reply);
    void handleSendApprovalReply(const SendApprovalReceived& reply);

    // Outlets.
    std::shared_ptr<platform::Label> btnResendApproval;
    std::shared_ptr<platform::TextField> textFieldPaymentApproval;
    std::shared_ptr<platform::TextField> textFieldTransactionID;
    std::shared_ptr<platform::TextField> textFieldFullName;
    std::shared_ptr<platform::Label> textViewIntroducerId;
    std::shared_ptr<platform::ScrollView> scroller;
    std::shared_ptr<platform::Label> titlePostion;
    std::shared_ptr<platform::PickerView> pickerPosion;
    std::shared_ptr<platform::PickerView> pickerCost;
    std::shared_ptr<platform::Button> btnNext;
    std::shared_ptr<platform::ImageView> btnExit;
    std::shared_ptr<platform::Label> textViewSelectPosion;
    std::shared_ptr<platform::Label> titleFullName;
    std::shared_ptr<platform::BlurView> blureView;
    std::shared_ptr<platform::ActivityIndicator> indicator;

  protected:
    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;

  private:
    const std::vector<std::string>& titlesOf(const platform::PickerView& picker) const;

    // Main queue only.
    std::vector<std::string> pickerDataPosion;
    std::vector<std::string> pickerDataCost;  // title i belongs to row i of result_tableCost
    RowList result_tableCost;
    int selectedCost = 0;
    int selectedPosion = 0;
};
