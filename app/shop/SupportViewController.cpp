#include "app/shop/SupportViewController.h"

#include <numbers>
#include <string_view>
#include <utility>

#include "app/shell/StoredSettings.h"
#include "app/shell/Toast.h"
#include "app/shop/RemotePicture.h"
#include "app/shop/SupportTableViewCell.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Base64.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

using namespace platform;

std::optional<std::string> supportAttachmentText(const Image& picture) {
    auto png = picture.pngData();
    if (!png) return std::nullopt;
    return base64::encode(std::string_view(reinterpret_cast<const char*>(png->data()), png->size()),
                          base64::Lines::every64);
}

void SupportViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    indicator->setHidden(true);
    textFieldMessage->layer()->setBorderWidth(1);
    textFieldMessage->layer()->setBorderColor(Color::fromRgb(153, 41, 234));
    textFieldMessage->layer()->setCornerRadius(20);
    sendTicket();
    // Turned half a turn, so the first message stands at the bottom; each row is turned back.
    tableView->setTransform(AffineTransform::rotation(-std::numbers::pi));
    tableView->setScrollIndicatorInsets({0, 0, 0, tableView->bounds().size.width - 8});
}

void SupportViewController::btnSendClick() {
    sendTicketSend();
}

void SupportViewController::btnAttachClick() {
    showImageSourceSheet();
}

void SupportViewController::btnBackClick() {
    dismiss(true);
}

void SupportViewController::pressed(View& sender) {
    const auto index = sender.tag();
    if (index < 0 || static_cast<std::size_t>(index) >= result_table.size()) return;
    const auto address = shopRowFileUrl(result_table[static_cast<std::size_t>(index)],
                                        "attach_img_id", "attach_img_ext");
    if (isShopAddress(address)) Application::shared().openURL(address);
}

void SupportViewController::showLoading() {
    indicator->setHidden(false);
    tableView->setHidden(true);
}

void SupportViewController::showList() {
    tableView->reloadData();
    indicator->setHidden(true);
    tableView->setHidden(false);
}

void SupportViewController::sendTicket() {
    showLoading();
    const auto ticket = list_.firstPage();
    TicketApi().request(TicketSend(StoredSettings::read(StoredSettings::userId), ticket.pageText(),
                                   PagedList::kOffset),
                        ticket, sharedAs<SupportViewController>());
}

void SupportViewController::sendMoreTicket() {
    const auto ticket = list_.nextPage();
    if (!ticket) return;
    showLoading();
    TicketApi().requestMore(TicketSend(StoredSettings::read(StoredSettings::userId),
                                       ticket->pageText(), PagedList::kOffset),
                            *ticket, sharedAs<SupportViewController>());
}

void SupportViewController::sendTicketSend() {
    showLoading();
    TicketSendApi().request(TicketSendSend(StoredSettings::read(StoredSettings::userId),
                                           textFieldMessage->text(), strBase64),
                            sharedAs<SupportViewController>());
}

void SupportViewController::deliverTicketReply(TicketReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<SupportViewController>(),
                       &SupportViewController::handleTicketReply, std::move(reply));
}

void SupportViewController::handleTicketReply(const TicketReceived& reply) {
    if (!list_.isCurrent(reply.ticket)) return;  // a newer first page is under way
    if (!accepted(reply, "list")) return;
    list_.firstPageArrived(reply.ticket, reply.page_count);
    result_table = reply.result_table;
    result_count = std::to_string(shownRowCount(reply.result_count, result_table.size()));
    showList();
}

void SupportViewController::deliverMoreTicketReply(TicketReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<SupportViewController>(),
                       &SupportViewController::handleMoreTicketReply, std::move(reply));
}

void SupportViewController::handleMoreTicketReply(const TicketReceived& reply) {
    if (!list_.isCurrent(reply.ticket)) return;
    list_.nextPageArrived(reply.ticket, reply.ok == "true", reply.page_count);
    if (!accepted(reply, "more")) return;
    const auto shown = shownRowCount(result_count, result_table.size());
    result_table.resize(shown);
    result_table.insert(result_table.end(), reply.result_table.begin(), reply.result_table.end());
    result_count =
        std::to_string(shown + shownRowCount(reply.result_count, reply.result_table.size()));
    showList();
}

void SupportViewController::deliverTicketSendReply(TicketSendReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<SupportViewController>(),
                       &SupportViewController::handleTicketSendReply, std::move(reply));
}

void SupportViewController::handleTicketSendReply(const TicketSendReceived& reply) {
    if (!accepted(reply, "list")) return;
    textFieldMessage->setText("");
    strBase64.clear();
    sendTicket();
    showToast("Your message has been send successfully!");
}

int SupportViewController::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(shownRowCount(result_count, result_table.size()));
}

std::shared_ptr<TableViewCell> SupportViewController::cellForRowAt(TableView& table,
                                                                   const IndexPath& indexPath) {
    const int r = indexPath.row;
    if (r >= numberOfRowsInSection(table, 0) - 1) {
        // Asked for once the row is on screen: the list hides while a further page loads,
        // which must not happen in the middle of its own layout pass.
        std::weak_ptr<SupportViewController> weakSelf = sharedAs<SupportViewController>();
        Queue::main().async([weakSelf] {
            if (auto self = weakSelf.lock()) self->sendMoreTicket();
        });
    }
    auto cell = table.dequeue<SupportTableViewCell>("supportCell", indexPath);
    cell->mainViewSupport->layer()->setCornerRadius(5);
    const Row& row = result_table[static_cast<std::size_t>(r)];
    cell->setTransform(AffineTransform::rotation(std::numbers::pi));
    cell->labelDate->setText(shopRowText(row, "date"));
    cell->labelTextMesaage->setText(shopRowText(row, "text"));
    cell->labelSender->setText(shopRowText(row, "name"));
    auto attachment = row.find("attach_img_id");
    cell->btnAttach->setHidden(attachment != row.end() && attachment->second.empty());
    cell->iconRead->setImage(
        Image::named(shopRowText(row, "seen") == "1" ? "message_read" : "message_unread"));
    cell->btnAttach->setTag(r);
    cell->btnAttach->addTarget(sharedAs<SupportViewController>(), "pressed",
                               &SupportViewController::pressed, ControlEvent::touchUpInside);
    return cell;
}

void SupportViewController::showImageSourceSheet() {
    auto sheet = AlertController::make("Image Selection", "From where you want to pick this image?",
                                       AlertStyle::actionSheet);
    std::weak_ptr<SupportViewController> weakSelf = sharedAs<SupportViewController>();
    auto pickFrom = [weakSelf](ImagePickerSourceType source) {
        return [weakSelf, source](AlertAction&) {
            if (auto self = weakSelf.lock()) self->openImagePicker(source);
        };
    };
    sheet->addAction(AlertAction::make("Camera", AlertActionStyle::standard,
                                       pickFrom(ImagePickerSourceType::camera)));
    sheet->addAction(AlertAction::make("Photo Album", AlertActionStyle::standard,
                                       pickFrom(ImagePickerSourceType::photoLibrary)));
    sheet->addAction(AlertAction::make("Cancel", AlertActionStyle::destructive));
    present(sheet, true);
}

void SupportViewController::openImagePicker(ImagePickerSourceType source) {
    if (!ImagePicker::isSourceTypeAvailable(source)) return;
    auto picker = ImagePicker::make(source);
    picker->setDelegate(sharedAs<SupportViewController>());
    present(picker, true);
}

void SupportViewController::imagePickerDidFinishPicking(ImagePicker& picker,
                                                        const ImagePickerInfo& info) {
    picker.dismiss(true);
    if (!info.originalImage) return;
    if (auto text = supportAttachmentText(*info.originalImage)) strBase64 = std::move(*text);
}

void SupportViewController::imagePickerDidCancel(ImagePicker& picker) {
    picker.dismiss(true);
}

void SupportViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::standard);
}

bool SupportViewController::repeatAction(const std::string& tag) {
    if (tag == "list")
        sendTicket();
    else if (tag == "more")
        sendMoreTicket();
    else
        return false;
    return true;
}
