#pragma once

#include <memory>
#include <string>

#include "app/api/ProfitApi.h"
#include "app/home/ProfitCollectionViewCell.h"
#include "app/home/ProfitTableViewCell.h"
#include "app/screen/PagedList.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/TableView.h"

// The profits tab: the wallet and total-profit cards and the "Profits History", ten rows a
// page, loaded from its first page at loading and at every appearance and page by page as its
// last row comes into view.
class MainProfitsViewController : public ServiceScreen,
                                  public platform::CollectionViewDataSource,
                                  public platform::TableViewDataSource {
  public:
    static inline const std::string kLoading = "Loading...";

    std::string className() const override { return "MainProfitsViewController"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void sendProfit();
    void sendMoreProfit();
    void deliverProfitReply(ProfitReceived reply);
    void handleProfitReply(const ProfitReceived& reply);
    void deliverMoreProfitReply(ProfitReceived reply);
    void handleMoreProfitReply(const ProfitReceived& reply);

    // Cards.
    int numberOfItemsInSection(platform::CollectionView& collectionView, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAt(
        platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;
    void btnWalletClick(platform::View&);
    void btnTotalClick(platform::View&);
    void scrollToCard(int card);
    void setCardIndicator(int card);
    void goToWithdrawal(platform::View&);
    void goToSend(platform::View&);

    // History.
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAt(
        platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void pressed(platform::View& sender);

    // Outlets.
    std::shared_ptr<platform::ActivityIndicator> spinner;
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::View> mainViewProfit;
    std::shared_ptr<platform::CollectionViewFlowLayout> profitCollectionFlow;
    std::shared_ptr<platform::CollectionView> profitCollectionView;
    std::shared_ptr<platform::Button> btnTotal;
    std::shared_ptr<platform::Button> btnWallet;

  protected:
    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;

  private:
    void showHistory();
    // The rows of a reply that its count names (never more than it holds; all of them when
    // the count is no whole number).
    static RowList countedRows(const ProfitReceived& reply);

    // Main queue only. result_count is always the number of rows held.
    std::string total = kLoading;
    std::string wallet = kLoading;
    std::string result_count = "0";
    RowList result_table;
    PagedList pager;  // the next page to ask for and the page total
};
