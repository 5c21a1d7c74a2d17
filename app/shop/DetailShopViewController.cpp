/*
 * Loads one shop item by its id, fills the labels, the main picture and the picture list from the
 * reply, and lets one button either add the item or open its address. The value of `added` decides
 * which: "0" means add, anything else means open. Replies come in through the deliver methods,
 * which hand them to the handle methods, and a handler changes the stored item only when its reply
 * is accepted.
 */
#include "app/shop/DetailShopViewController.h"

#include <cctype>
#include <utility>

#include "app/screen/PagedList.h"
#include "app/screen/Toast.h"
#include "app/shell/Functions.h"
#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "app/shop/DetailShopCollectionViewCell.h"
#include "app/shop/RemotePicture.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kStoreItemTag{"detail"};
constexpr RequestTag kStoreItemAddTag{"add"};

// The item's address is opened when it parses, whatever the application it names; only the
// schemes with which the platform's opener would run code or read the phone's files are not.
bool isItemAddressToOpen(const std::string& url) {
    if (!isShopAddress(url)) return false;
    std::string scheme = url.substr(0, url.find(':'));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme != "javascript" && scheme != "data" && scheme != "file";
}

}  // namespace

void DetailShopViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    btnDownload->layer()->setCornerRadius(5);
    imageViewImage->layer()->setCornerRadius(5);
    blur->setHidden(true);
    indicator->setHidden(true);
    // Copied before the request, because the list screen overwrites this shared value when another
    // row is opened.
    id = SaveData::title1;
    sendStoreItem();
}

void DetailShopViewController::btnBackClick() {
    dismiss(true);
}

void DetailShopViewController::btnDownloadClick() {
    if (added == "0")
        sendStoreItemAdd();
    else
        openAppUrl();
}

void DetailShopViewController::sendStoreItem() {
    StoreItemApi().request(StoreItemSend(StoredSettings::read(StoredSettings::userId), id),
                           sharedAs<DetailShopViewController>());
}

void DetailShopViewController::sendStoreItemAdd() {
    // One add at a time: a tap while it is out (or renewing its token) sends nothing.
    if (actionIsOut(kStoreItemAddTag)) return;
    blur->setHidden(false);
    indicator->setHidden(false);
    // Marked as out before the request starts, so a second tap stops at the check above.
    actionSent(kStoreItemAddTag);
    StoreItemAddApi().request(StoreItemAddSend(StoredSettings::read(StoredSettings::userId), id),
                              sharedAs<DetailShopViewController>());
}

void DetailShopViewController::openAppUrl() {
    if (isItemAddressToOpen(url)) Application::shared().openURL(url);
}

void DetailShopViewController::deliverStoreItemReply(StoreItemReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<DetailShopViewController>(),
                       &DetailShopViewController::handleStoreItemReply, std::move(reply));
}

void DetailShopViewController::handleStoreItemReply(const StoreItemReceived& reply) {
    if (!accepted(reply, kStoreItemTag)) return;
    url = reply.url;
    titl = reply.title;
    text = reply.text;
    cost = reply.cost + " USDT";
    size = reply.size;
    added = reply.added;
    img_id = reply.img_id;
    img_ext = reply.img_ext;
    labelTitle->setText(titl);
    descriptionTextView->setText(text);
    labelCost->setText(cost);
    labelSize->setText(size);
    result_count = reply.image_list_count;
    result_table = reply.image_list;
    // The list's data source reads result_count and result_table, so both are stored before the
    // reload; a list already gone is skipped.
    if (auto list = picturesList.lock()) list->reloadData();
    if (added == "0") {
        btnDownload->setImage(Image::named("shop"));
        btnDownload->setTitle("Add");
    } else {
        showAddState();
    }
    // Recorded before the load starts, because the check passed below compares against it: if a
    // later reply names another picture, the earlier one no longer matches and is dropped. The
    // weak reference keeps a slow read from holding a closed screen alive.
    mainPictureAddress_ = Functions::fileUrl(img_id, img_ext);
    std::weak_ptr<DetailShopViewController> weakSelf = sharedAs<DetailShopViewController>();
    loadRemoteImage(mainPictureAddress_, imageViewImage, [weakSelf, address = mainPictureAddress_] {
        auto self = weakSelf.lock();
        return self && self->mainPictureAddress_ == address;
    });
}

void DetailShopViewController::showAddState() {
    btnDownload->setImage(Image::named("download"));
    btnDownload->setTitle("Download");
}

void DetailShopViewController::deliverStoreItemAddReply(StoreItemAddReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<DetailShopViewController>(),
                       &DetailShopViewController::handleStoreItemAddReply, std::move(reply));
}

void DetailShopViewController::handleStoreItemAddReply(const StoreItemAddReceived& reply) {
    // Cleared before the reply is judged, so that a refused add also takes the busy look away.
    blur->setHidden(true);
    indicator->setHidden(true);
    if (!accepted(reply, kStoreItemAddTag)) return;
    // Updated here without asking for the item again; the next tap then opens the address stored
    // from the item reply.
    added = "1";
    showAddState();
    showToast("Application has been successfully added to your download list!");
}

int DetailShopViewController::numberOfItemsInSection(CollectionView&, int) {
    return static_cast<int>(shownRowCount(result_count, result_table.size()));
}

std::shared_ptr<CollectionViewCell> DetailShopViewController::cellForItemAt(
    CollectionView& collectionView, const IndexPath& indexPath) {
    auto cell = collectionView.dequeue<DetailShopCollectionViewCell>("cellImageShop", indexPath);
    cell->imageViewDetaill->layer()->setCornerRadius(5);
    const Row& row = result_table[static_cast<std::size_t>(indexPath.row)];
    const auto address = shopRowFileUrl(row, "img_id", "img_ext");
    // Set before the load: when the cell is reused for another row, its new address makes the
    // check of an earlier read fail, so that picture is not shown in the wrong place.
    cell->pictureAddress = address;
    std::weak_ptr<DetailShopCollectionViewCell> weakCell = cell;
    loadRemoteImage(address, cell->imageViewDetaill, [weakCell, address] {
        auto shown = weakCell.lock();
        return shown && shown->pictureAddress == address;
    });
    return cell;
}

void DetailShopViewController::showToast(const std::string& message) {
    ::showToast(*view(), message, ToastSize::standard);
}

// A repeat goes through the normal send method, so the user id is read from the store afresh;
// false tells the caller that the tag is not one of this screen's.
bool DetailShopViewController::repeatAction(const std::string& tag) {
    if (tag == kStoreItemTag)
        sendStoreItem();
    else if (tag == kStoreItemAddTag)
        sendStoreItemAdd();
    else
        return false;
    return true;
}
