/*
 * Holds the widgets of the profile tab as shared pointers, with no behaviour of its own. The
 * profile controller fills them through fillProfilePage, fillEditPage and fillPlanPage, and its
 * edit requests and reply handlers then work on the same cell. An outlet that is not connected
 * stays null, so code must know which page a cell stands for before it follows a pointer.
 */
#pragma once

#include <memory>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

// The one cell of the profile tab's three pages. Each page's prototype connects only the
// outlets of its own page; the profile screen fills them.
class ProfileCollectionViewCell : public platform::CollectionViewCell {
  public:
    // Profile page.
    std::shared_ptr<platform::BlurView> blurProfile;
    std::shared_ptr<platform::ActivityIndicator> indicatorProfile;
    std::shared_ptr<platform::Label> rightHandPlan;
    std::shared_ptr<platform::View> rightHandPlanView;
    std::shared_ptr<platform::Label> leftHandPlan;
    std::shared_ptr<platform::View> leftHandPlanView;
    std::shared_ptr<platform::Label> planTitle;
    std::shared_ptr<platform::Label> planText;
    std::shared_ptr<platform::Label> introducerID;
    std::shared_ptr<platform::Label> introducerName;
    std::shared_ptr<platform::Label> walletTRC20;
    std::shared_ptr<platform::Label> walletERC20;
    std::shared_ptr<platform::Label> email;
    std::shared_ptr<platform::Label> phoneNumber;
    // The rows live in the controller's update_history_table, not here, so the cell carries no
    // history of its own.
    std::shared_ptr<platform::TableView> upgradeHistory;

    // Edit page.
    std::shared_ptr<platform::TextField> editName;
    std::shared_ptr<platform::TextField> editPhoneNumber;
    std::shared_ptr<platform::TextField> editNewPassword;
    // The controller's SentEdit names its button by a pointer to member of this exact type, so an
    // edit button must stay a shared Button pointer declared in this class.
    std::shared_ptr<platform::Button> editSavePersonal;
    std::shared_ptr<platform::Label> securityPinTitle;
    std::shared_ptr<platform::Label> newEmailTitle;
    std::shared_ptr<platform::Label> changeEmailTitle;
    std::shared_ptr<platform::TextField> editSecurityPinEmail;
    std::shared_ptr<platform::Button> editBtnChangeEmail;
    std::shared_ptr<platform::TextField> editNewEmail;
    // Pin, address and button come once per wallet in matching types, which lets handleWalletReply
    // take either set by reference.
    std::shared_ptr<platform::TextField> editSecurityPinChangeWallet;
    std::shared_ptr<platform::TextField> editNewWalletAddress;
    std::shared_ptr<platform::Button> editBtnChangeERC;
    std::shared_ptr<platform::TextField> editSecurityPinChangeWalletTRC;
    std::shared_ptr<platform::TextField> editNewWalletAddressTRC;
    std::shared_ptr<platform::Button> editBtnChangeTRC;
    std::shared_ptr<platform::TextField> editLoginPin;
    std::shared_ptr<platform::SegmentedControl> editSegmentLoginType;
    std::shared_ptr<platform::Button> editSaveApp;
    std::shared_ptr<platform::Button> editchangeSecurityPin;
    std::shared_ptr<platform::TextField> editCurrentSecurityCode;
    std::shared_ptr<platform::BlurView> blurEdit;
    std::shared_ptr<platform::ActivityIndicator> indicatorEdit;

    // Plan page.
    std::shared_ptr<platform::Label> labelDone;
    // One handler, planBtnClick, serves the plan buttons and goes by the sender's title, so
    // changing a title changes which screen opens.
    std::shared_ptr<platform::Button> btnOne;
    std::shared_ptr<platform::Button> btnThree;
    std::shared_ptr<platform::Button> btnTwo;
};
