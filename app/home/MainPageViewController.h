#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/api/DashboardApi.h"
#include "app/home/MainPageTableViewCell.h"
#include "app/home/WalletCollectionViewCell.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"

// The home tab: the wallet, invited-users and referral-link cards, and the member's
// statistics (normal plan) or the binary plan's "Total", "Weekly" and "Last Profit" tables,
// all from the "dashboard" reply, asked for at loading and at every appearance.
class MainPageViewController : public ServiceScreen,
                               public platform::CollectionViewDataSource,
                               public platform::TableViewDataSource {
  public:
    static inline const std::string kLoading = "Loading...";

    std::string className() const override { return "MainPageViewController"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void sendDashboard();
    void deliverDashboardReply(DashboardReceived reply);
    void handleDashboardReply(const DashboardReceived& reply);

    // Cards.
    int numberOfItemsInSection(platform::CollectionView& collectionView, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAt(
        platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;
    void btnWalletClick(platform::View&);
    void btnInviteClick(platform::View&);
    void btnAffiliateClick(platform::View&);
    void scrollToCard(int card);
    void setCardIndicator(int card);
    void goToWithdrawal(platform::View&);
    void goToSend(platform::View&);
    void goToDetail(platform::View&);
    void copyClick(platform::View&);
    void segmentClick(platform::SegmentedControl& sender);

    // Tables.
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAt(
        platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    // Popups of the table rows.
    void pressed(platform::View& sender);
    void pressedTotal(platform::View& sender);
    void pressedWeekly(platform::View& sender);
    void pressedProfit(platform::View& sender);

    // Outlets.
    std::shared_ptr<platform::View> mainView;
    std::shared_ptr<platform::CollectionView> collectionView;
    std::shared_ptr<platform::CollectionViewFlowLayout> collectionFlow;
    std::shared_ptr<platform::Button> btnWallet;
    std::shared_ptr<platform::Button> btnInvite;
    std::shared_ptr<platform::Button> btnAffiliate;
    std::shared_ptr<platform::ActivityIndicator> spinner;
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::Button> btnMessage;

  protected:
    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;

  private:
    void configureTitleRow(MainPageTableViewCell& cell, const std::string& title);
    void configureDataRow(MainPageTableViewCell& cell);
    void configureAffiliateCard(WalletCollectionViewCell& cell);
    std::shared_ptr<WalletCollectionViewCell> affiliateCard() const;
    void openCostPopup(const std::string& heading, const RowList& rows, const std::string& count,
                       const platform::View& sender);

    // Main queue only.
    std::string wallet = kLoading;
    std::string invite = kLoading;
    std::string binary_total_count = "0";
    RowList binary_total_table{Row{}};
    std::string binary_weekly_count = "0";
    RowList binary_weekly_table{Row{}};
    std::string binary_profit_count = "0";
    RowList binary_profit_table{Row{}};
    std::string normal_statistic_count = "0";
    RowList normal_statistic_table{Row{}};
    std::vector<std::string> position;
    platform::IndexPath indexPath;
    // The table's layout, chosen from "USER_TYPE" when its counts and lists are replaced and
    // kept until the next reload: the profile reply may change the setting in between, and the
    // row count and the rows must come from one state.
    bool normalPlanTable_ = false;
};
