#pragma once

#include <memory>
#include <string>

#include "app/api/StoreListApi.h"
#include "app/screen/ServiceScreen.h"
#include "app/shop/PagedTable.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

// The shop tab: the applications on offer or the member's own download list, a page at a
// time, under the download allowance; a row's button opens the item.
class MainShopViewController : public ServiceScreen, public platform::TableViewDataSource {
  public:
    std::string className() const override { return "MainShopViewController"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // The toggle between all applications and the download list.
    void downloadClick(platform::View& sender);
    // A row's button: opens the item of the row its tag names.
    void pressed(platform::View& sender);

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAt(
        platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    void sendStoreList();
    void sendMoreStoreList();

    void deliverStoreListReply(StoreListReceived reply);
    void handleStoreListReply(const StoreListReceived& reply);
    void deliverMoreStoreListReply(StoreListReceived reply);
    void handleMoreStoreListReply(const StoreListReceived& reply);

    // Outlets.
    std::shared_ptr<platform::Button> btnDownload;
    std::shared_ptr<platform::Label> maximum;
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::ActivityIndicator> spinner;

  protected:
    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;

  private:
    PagedTable pages_;
    std::string type = "0";  // "0" all applications, "1" the member's download list
};
