/*
 * Declares the withdrawal screen, which adds a wallet choice, an amount field and its own service
 * calls to WalletScreen. The history's first and further pages share one reply type but have
 * separate deliver and handle methods, because a first page replaces the rows and a further one
 * appends to them.
 */
#pragma once

#include <memory>
#include <string>

#include "app/api/WithdrawalApi.h"
#include "app/api/WithdrawalRequesApi.h"
#include "app/wallet/WalletScreen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"

// A withdrawal from the chosen wallet, with the paged withdrawal history.
class WithdrawalViewController : public WalletScreen {
  public:
    std::string className() const override { return "WithdrawalViewController"; }
    void viewDidLoad() override;

    void sendWithdrawal();
    void sendMoreWithdrawal();
    // Sends nothing while an earlier request is still out or when the amount fails a test.
    void sendWithdrawalRequest();
    void requestClick(platform::View&);

    void deliverWithdrawalReply(WithdrawalReceived reply);
    void handleWithdrawalReply(const WithdrawalReceived& reply);
    void deliverMoreWithdrawalReply(WithdrawalReceived reply);
    void handleMoreWithdrawalReply(const WithdrawalReceived& reply);
    void deliverWithdrawalRequestReply(WithdrawalRequesReceived reply);
    void handleWithdrawalRequestReply(const WithdrawalRequesReceived& reply);

    // Outlets.
    std::shared_ptr<platform::SegmentedControl> selectWalletSegment;
    std::shared_ptr<platform::Label> minimumAmount;
    std::shared_ptr<platform::TextField> textFieldAmount;
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::ActivityIndicator> spinner;
    std::shared_ptr<platform::Label> withdrawalHistoryTitle;
    // Shows the balance: viewDidLoad passes it to setUpWallet as the balance label, while
    // withdrawalHistoryTitle is the history's heading.
    std::shared_ptr<platform::Label> withdrawalLabel;
    std::shared_ptr<platform::View> viewHolderWallet;
    std::shared_ptr<platform::View> mainView;
    std::shared_ptr<platform::Button> btnRequest;
    std::shared_ptr<platform::BlurView> blur;

  protected:
    void sendMore() override { sendMoreWithdrawal(); }
    // Returns false for a tag that belongs to none of this screen's requests.
    bool repeatAction(const std::string& tag) override;
};
