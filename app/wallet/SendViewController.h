/*
 * Declares the screen that sends a transfer, adding its own requests and outlets to the card,
 * history and amount tests inherited from WalletScreen. A request leaves through a send method,
 * and its reply comes back through the deliver and handle pair of the same subject. The private
 * lookup counter ties a username reply to the newest id typed, so that an older answer cannot name
 * the wrong recipient.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/api/TransferApi.h"
#include "app/api/TransferRequestApi.h"
#include "app/api/UsernameApi.h"
#include "app/wallet/WalletScreen.h"
#include "platform/ui/TextField.h"

// A transfer to another member, whose name shows while the id is typed, with the paged
// transfer history.
class SendViewController : public WalletScreen {
  public:
    static inline const std::string kUnknownName = "unknown";
    static inline const std::string kNoReceiverMessage = "Receiver ID not entered!";

    std::string className() const override { return "SendViewController"; }
    void viewDidLoad() override;

    void sendTransfer();
    void sendMoreTransfer();
    void sendUsername();
    void sendTransferRequest();
    void btnTransferClick(platform::View&);
    void reciverIdChangeWithSender(platform::View&);

    void deliverTransferReply(TransferReceived reply);
    void handleTransferReply(const TransferReceived& reply);
    // Further pages arrive in the same type as a first page, so the method called, not the type,
    // tells the two apart.
    void deliverMoreTransferReply(TransferReceived reply);
    void handleMoreTransferReply(const TransferReceived& reply);
    void deliverUsernameReply(UsernameReceived reply);
    void handleUsernameReply(const UsernameReceived& reply);
    void deliverTransferRequestReply(TransferRequestReceived reply);
    void handleTransferRequestReply(const TransferRequestReceived& reply);

    // Outlets.
    std::shared_ptr<platform::ActivityIndicator> spinner;
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::Label> transferHistoryLabel;
    std::shared_ptr<platform::Label> receiverNameTextView;
    std::shared_ptr<platform::TextField> reciverIdTextField;
    std::shared_ptr<platform::TextField> amountTextField;
    // Only the label. The number that amounts are tested against is the inherited double, minimum.
    std::shared_ptr<platform::Label> minimumAmount;
    std::shared_ptr<platform::Label> sendLabel;
    std::shared_ptr<platform::View> viewHolderWallet;
    std::shared_ptr<platform::View> mainView;
    std::shared_ptr<platform::Button> btnTransfer;
    std::shared_ptr<platform::BlurView> blur;

  protected:
    // WalletScreen calls this when it builds the cell of the last shown row, which can happen more
    // than once for one page.
    void sendMore() override { sendMoreTransfer(); }
    bool repeatAction(const std::string& tag) override;

  private:
    // Main queue only. The number of the newest lookup: only its answer names the recipient.
    std::uint64_t lookups_ = 0;
};
