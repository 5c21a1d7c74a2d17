/*
 * Shows the shop's applications as a paged table, with a toggle between the full list and the
 * member's downloads. Each request takes a ticket from the pager and its reply brings the ticket
 * back; a reply for a list no longer current is dropped before anything else happens. Showing the
 * last row asks for the next page, and a row's button leaves the item's id in SaveData and
 * presents the item screen. `type` picks the list and must be set before the first page is
 * requested.
 */
#include "app/shop/MainShopViewController.h"

#include <utility>

#include "app/screen/Toast.h"
#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "app/shop/DetailShopViewController.h"
#include "app/shop/RemotePicture.h"
#include "app/shop/ShopTableViewCell.h"
#include "platform/ui/Image.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kStoreListTag{"view"};
constexpr RequestTag kMoreStoreListTag{"more"};

}  // namespace

void MainShopViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    // Must precede the first request, which hides the table and shows the spinner through these
    // attached views.
    pages_.attach(tableView, spinner);
    spinner->setHidden(true);
    type = "0";
    sendStoreList();
}

void MainShopViewController::viewDidAppear(bool animated) {
    ServiceScreen::viewDidAppear(animated);
    // Every appearance (the first, a return from an item) lists page 1 of all applications.
    spinner->setHidden(true);
    type = "0";
    // The icon stands for the list the next tap leads to, so it is reset together with type.
    btnDownload->setImage(Image::named("download"));
    sendStoreList();
}

void MainShopViewController::downloadClick(View&) {
    if (type == "0") {
        type = "1";
        btnDownload->setImage(Image::named("list"));
    } else {
        type = "0";
        btnDownload->setImage(Image::named("download"));
    }
    sendStoreList();
}

void MainShopViewController::pressed(View& sender) {
    const Row* row = pages_.rowTagged(sender.tag());
    // The tag may name no shown row, and a row may come without an id; both end here with SaveData
    // untouched.
    if (!row || !row->count("id")) return;  // nothing to open
    // Stored before presenting, because the item screen copies it in its viewDidLoad.
    SaveData::title1 = row->at("id");
    present(Storyboard::instantiate<DetailShopViewController>("MainPageStoryboard", "shopDetail"),
            true);
}

void MainShopViewController::sendStoreList() {
    maximum->setText("Loading ...");
    const auto ticket = pages_.firstPage(type);  // each list type is a list of its own
    StoreListApi().request(StoreListSend(StoredSettings::read(StoredSettings::userId),
                                         ticket.pageText(), PagedList::kOffset, type),
                           ticket, sharedAs<MainShopViewController>());
}

void MainShopViewController::sendMoreStoreList() {
    const auto ticket = pages_.nextPage();
    // Without a further page nothing is sent and the table stays visible, since the loading look
    // comes only with a ticket.
    if (!ticket) return;
    StoreListApi().requestMore(StoreListSend(StoredSettings::read(StoredSettings::userId),
                                             ticket->pageText(), PagedList::kOffset, type),
                               *ticket, sharedAs<MainShopViewController>());
}

void MainShopViewController::deliverStoreListReply(StoreListReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainShopViewController>(),
                       &MainShopViewController::handleStoreListReply, std::move(reply));
}

void MainShopViewController::handleStoreListReply(const StoreListReceived& reply) {
    // Tested before accepted, so a late refusal for a list the member has left gets no further
    // handling.
    if (!pages_.isCurrent(reply.ticket)) return;  // asked for an earlier list
    if (!accepted(reply, kStoreListTag)) return;
    maximum->setText("You can add  maximum " + reply.maximum + " USDT to your download list! " +
                     reply.downloaded + " USDT remained.");
    pages_.firstPageArrived(reply.ticket, reply.page_count, reply.result_table, reply.result_count);
}

void MainShopViewController::deliverMoreStoreListReply(StoreListReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainShopViewController>(),
                       &MainShopViewController::handleMoreStoreListReply, std::move(reply));
}

void MainShopViewController::handleMoreStoreListReply(const StoreListReceived& reply) {
    if (!pages_.isCurrent(reply.ticket)) return;
    // The pager hears of a refused page too, and before accepted runs, because a repeat asks
    // nextPage again and needs this answer already counted.
    pages_.nextPageAnswered(reply.ticket, reply.ok == "true", reply.page_count, reply.result_table,
                            reply.result_count);
    if (!accepted(reply, kMoreStoreListTag)) return;
    pages_.nextPageArrived(reply.result_table, reply.result_count);
}

int MainShopViewController::numberOfRowsInSection(TableView&, int) {
    return pages_.rowCount();
}

std::shared_ptr<TableViewCell> MainShopViewController::cellForRowAt(TableView& table,
                                                                    const IndexPath& indexPath) {
    const int r = indexPath.row;
    std::weak_ptr<MainShopViewController> weakSelf = sharedAs<MainShopViewController>();
    // Called for every cell configured, though only the last row leads to a request. The reference
    // is weak because the closure runs later, when the screen may be gone.
    pages_.rowShown(r, [weakSelf] {
        if (auto self = weakSelf.lock()) self->sendMoreStoreList();
    });
    auto cell = table.dequeue<ShopTableViewCell>("shopCell", indexPath);
    cell->viewHolderInner->layer()->setCornerRadius(5);
    cell->imageViewImage->layer()->setCornerRadius(5);
    const Row& row = pages_.row(r);
    cell->labelSize->setText(rowValue(row, "size"));
    cell->labelCost->setText(rowValue(row, "cost") + " USDT");
    cell->labelTitle->setText(rowValue(row, "title"));
    cell->imageViewCheck->setHidden(rowValue(row, "added") != "1");
    // The tag is how pressed finds the row, so a reused cell needs it renewed.
    cell->btnClick->setTag(r);
    cell->btnClick->addTarget(sharedAs<MainShopViewController>(), "pressed",
                              &MainShopViewController::pressed, ControlEvent::touchUpInside);
    const auto address = shopRowFileUrl(row, "img_id", "img_ext");
    // The read's check compares this address when the picture arrives; a cell showing another row
    // by then is left alone.
    cell->pictureAddress = address;
    std::weak_ptr<ShopTableViewCell> weakCell = cell;
    loadRemoteImage(address, cell->imageViewImage, [weakCell, address] {
        auto shown = weakCell.lock();
        return shown && shown->pictureAddress == address;
    });
    return cell;
}

void MainShopViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::standard);
}

// A repeated "more" goes through nextPage again and takes a new ticket; a repeated "view" starts
// from the first page of the current type.
bool MainShopViewController::repeatAction(const std::string& tag) {
    if (tag == kStoreListTag)
        sendStoreList();
    else if (tag == kMoreStoreListTag)
        sendMoreStoreList();
    else
        return false;
    return true;
}
