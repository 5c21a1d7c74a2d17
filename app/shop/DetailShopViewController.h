#pragma once

#include <memory>
#include <string>

#include "app/api/RowList.h"
#include "app/api/StoreItemAddApi.h"
#include "app/api/StoreItemApi.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

// One application of the shop, chosen on the shop list (its id in SaveData.title1): texts,
// pictures, and the button that adds it to the download list or, once there, opens it.
class DetailShopViewController : public ServiceScreen, public platform::CollectionViewDataSource {
  public:
    std::string className() const override { return "DetailShopViewController"; }
    void viewDidLoad() override;

    void btnBackClick();
    void btnDownloadClick();

    int numberOfItemsInSection(platform::CollectionView& collectionView, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAt(
        platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;

    void sendStoreItem();
    void sendStoreItemAdd();
    void openAppUrl();

    void deliverStoreItemReply(StoreItemReceived reply);
    void handleStoreItemReply(const StoreItemReceived& reply);
    void deliverStoreItemAddReply(StoreItemAddReceived reply);
    void handleStoreItemAddReply(const StoreItemAddReceived& reply);

    // Outlets.
    std::shared_ptr<platform::ActivityIndicator> indicator;
    std::shared_ptr<platform::BlurView> blur;
    std::shared_ptr<platform::TextView> descriptionTextView;
    std::shared_ptr<platform::Button> btnDownload;
    std::shared_ptr<platform::Label> labelSize;
    std::shared_ptr<platform::Label> labelCost;
    std::shared_ptr<platform::Label> labelTitle;
    std::shared_ptr<platform::ImageView> imageViewImage;
    // The pictures list; the scene sets it so that a good item reply can reload it.
    std::weak_ptr<platform::CollectionView> picturesList;

  protected:
    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;

  private:
    void showAddState();

    std::string id;
    std::string url;
    std::string titl;
    std::string text;
    std::string cost;
    std::string size;
    std::string added;
    std::string img_id;
    std::string img_ext;
    std::string result_count = "0";
    RowList result_table{Row{}};
    std::string mainPictureAddress_;
};
