#include "app/shop/MainShopViewController.h"

#include <utility>

#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "app/shell/Toast.h"
#include "app/shop/DetailShopViewController.h"
#include "app/shop/RemotePicture.h"
#include "app/shop/ShopTableViewCell.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/Image.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

void MainShopViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    spinner->setHidden(true);
    type = "0";
    sendStoreList();
}

void MainShopViewController::viewDidAppear(bool animated) {
    ServiceScreen::viewDidAppear(animated);
    // Every appearance (the first, a return from an item) lists page 1 of all applications.
    spinner->setHidden(true);
    type = "0";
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
    const auto index = sender.tag();
    if (index < 0 || static_cast<std::size_t>(index) >= result_table.size()) return;
    auto id = result_table[static_cast<std::size_t>(index)].find("id");
    if (id == result_table[static_cast<std::size_t>(index)].end()) return;  // nothing to open
    SaveData::title1 = id->second;
    present(Storyboard::instantiate<DetailShopViewController>("MainPageStoryboard", "shopDetail"),
            true);
}

void MainShopViewController::showLoading() {
    spinner->setHidden(false);
    tableView->setHidden(true);
}

void MainShopViewController::showList() {
    tableView->reloadData();
    spinner->setHidden(true);
    tableView->setHidden(false);
}

void MainShopViewController::sendStoreList() {
    showLoading();
    maximum->setText("Loading ...");
    const auto ticket = list_.firstPage();
    StoreListApi().request(StoreListSend(StoredSettings::read(StoredSettings::userId),
                                         ticket.pageText(), PagedList::kOffset, type),
                           ticket, sharedAs<MainShopViewController>());
}

void MainShopViewController::sendMoreStoreList() {
    const auto ticket = list_.nextPage();
    if (!ticket) return;
    showLoading();
    StoreListApi().requestMore(StoreListSend(StoredSettings::read(StoredSettings::userId),
                                             ticket->pageText(), PagedList::kOffset, type),
                               *ticket, sharedAs<MainShopViewController>());
}

void MainShopViewController::deliverStoreListReply(StoreListReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainShopViewController>(),
                       &MainShopViewController::handleStoreListReply, std::move(reply));
}

void MainShopViewController::handleStoreListReply(const StoreListReceived& reply) {
    if (!list_.isCurrent(reply.ticket)) return;  // a newer first page is under way
    if (!accepted(reply, "view")) return;
    maximum->setText("You can add  maximum " + reply.maximum + " USDT to your download list! " +
                     reply.downloaded + " USDT remained.");
    list_.firstPageArrived(reply.ticket, reply.page_count);
    result_table = reply.result_table;
    result_count = std::to_string(shownRowCount(reply.result_count, result_table.size()));
    SaveData::maximum = reply.maximum;
    SaveData::downloaded = reply.downloaded;
    showList();
}

void MainShopViewController::deliverMoreStoreListReply(StoreListReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainShopViewController>(),
                       &MainShopViewController::handleMoreStoreListReply, std::move(reply));
}

void MainShopViewController::handleMoreStoreListReply(const StoreListReceived& reply) {
    if (!list_.isCurrent(reply.ticket)) return;
    list_.nextPageArrived(reply.ticket, reply.ok == "true", reply.page_count);
    if (!accepted(reply, "more")) return;
    // The rows shown so far, then this page's rows as its count says.
    const auto shown = shownRowCount(result_count, result_table.size());
    result_table.resize(shown);
    result_table.insert(result_table.end(), reply.result_table.begin(), reply.result_table.end());
    result_count =
        std::to_string(shown + shownRowCount(reply.result_count, reply.result_table.size()));
    showList();
}

int MainShopViewController::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(shownRowCount(result_count, result_table.size()));
}

std::shared_ptr<TableViewCell> MainShopViewController::cellForRowAt(TableView& table,
                                                                    const IndexPath& indexPath) {
    const int r = indexPath.row;
    if (r >= numberOfRowsInSection(table, 0) - 1) {
        // Asked for once the row is on screen: the list hides while a further page loads,
        // which must not happen in the middle of its own layout pass.
        std::weak_ptr<MainShopViewController> weakSelf = sharedAs<MainShopViewController>();
        Queue::main().async([weakSelf] {
            if (auto self = weakSelf.lock()) self->sendMoreStoreList();
        });
    }
    auto cell = table.dequeue<ShopTableViewCell>("shopCell", indexPath);
    cell->viewHolderInner->layer()->setCornerRadius(5);
    cell->imageViewImage->layer()->setCornerRadius(5);
    const Row& row = result_table[static_cast<std::size_t>(r)];
    cell->labelSize->setText(shopRowText(row, "size"));
    cell->labelCost->setText(shopRowText(row, "cost") + " USDT");
    cell->labelTitle->setText(shopRowText(row, "title"));
    cell->imageViewCheck->setHidden(shopRowText(row, "added") != "1");
    cell->btnClick->setTag(r);
    cell->btnClick->addTarget(sharedAs<MainShopViewController>(), "pressed",
                              &MainShopViewController::pressed, ControlEvent::touchUpInside);
    const auto address = shopRowFileUrl(row, "img_id", "img_ext");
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

bool MainShopViewController::repeatAction(const std::string& tag) {
    if (tag == "view")
        sendStoreList();
    else if (tag == "more")
        sendMoreStoreList();
    else
        return false;
    return true;
}
