#include "app/shop/SupportViewController.h"

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "app/screen/Toast.h"
#include "app/shell/MainTabBarController.h"
#include "app/shell/StoredSettings.h"
#include "app/shop/RemotePicture.h"
#include "app/shop/SupportTableViewCell.h"
#include "platform/foundation/Base64.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kTicketTag{"list"};
constexpr RequestTag kMoreTicketTag{"more"};
// Sending a message, guarded on its own: its reply goes through the ladder under the list's
// tag, whose repeat asks for the messages again and never sends the message twice, so the
// send is done once its reply is handled.
constexpr RequestTag kTicketSendAction{"ticket_send"};

// Base64 in 64-character lines, encoded a slice at a time into text sized once, so that the
// only large things alive are the bytes and the text. 48 bytes make one whole line: slices of
// whole lines joined by "\r\n" read as the bytes encoded at once.
std::string supportBase64Lines(const std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t kSlice = 48 * 1024;
    const std::size_t unbroken = (bytes.size() + 2) / 3 * 4;
    const std::size_t lines = (unbroken + 63) / 64;
    std::string text;
    text.reserve(unbroken + (lines > 0 ? 2 * (lines - 1) : 0));
    for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
        if (at > 0) text += "\r\n";
        const std::string_view slice(reinterpret_cast<const char*>(bytes.data()) + at,
                                     std::min(kSlice, bytes.size() - at));
        text += base64::encode(slice, base64::Lines::every64);
    }
    return text;
}

}  // namespace

SupportAttachment supportAttachment(const Image& picture) {
    constexpr auto kMax = SupportViewController::kMaxAttachmentBytes;
    if (picture.data().size() > kMax) return {nullptr, true};
    // The header's size, before anything is decoded: a small file can hold a huge picture.
    const auto size = picture.size();
    if (size.width * size.height > double(SupportViewController::kMaxAttachmentPixels))
        return {nullptr, true};
    auto png = picture.pngData();
    if (!png) return {};
    if (png->size() > kMax) return {nullptr, true};
    return {std::make_shared<const std::string>(supportBase64Lines(*png))};
}

void SupportViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    pages_.attach(tableView, indicator);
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
    // On the tab bar, dismissing would take the whole tab bar away and leave the member on the
    // screen that presented it: Back goes to the main page's tab instead.
    if (auto tabs = tabBarController()) {
        tabs->setSelectedIndex(MainTabBarController::kMainPageTab);
        return;
    }
    dismiss(true);
}

void SupportViewController::pressed(View& sender) {
    const Row* row = pages_.rowTagged(sender.tag());
    if (!row) return;
    const auto address = shopRowFileUrl(*row, "attach_img_id", "attach_img_ext");
    if (isShopAddress(address)) Application::shared().openURL(address);
}

void SupportViewController::sendTicket() {
    const auto ticket = pages_.firstPage();
    TicketApi().request(TicketSend(StoredSettings::read(StoredSettings::userId), ticket.pageText(),
                                   PagedList::kOffset),
                        ticket, sharedAs<SupportViewController>());
}

void SupportViewController::sendMoreTicket() {
    const auto ticket = pages_.nextPage();
    if (!ticket) return;
    TicketApi().requestMore(TicketSend(StoredSettings::read(StoredSettings::userId),
                                       ticket->pageText(), PagedList::kOffset),
                            *ticket, sharedAs<SupportViewController>());
}

void SupportViewController::sendTicketSend() {
    // One message at a time: Send while one is out sends nothing.
    if (actionIsOut(kTicketSendAction)) return;
    indicator->setHidden(false);
    tableView->setHidden(true);
    actionSent(kTicketSendAction);
    TicketSendApi().request(TicketSendSend(StoredSettings::read(StoredSettings::userId),
                                           textFieldMessage->text(), strBase64),
                            sharedAs<SupportViewController>());
}

void SupportViewController::deliverTicketReply(TicketReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<SupportViewController>(),
                       &SupportViewController::handleTicketReply, std::move(reply));
}

void SupportViewController::handleTicketReply(const TicketReceived& reply) {
    if (!pages_.isCurrent(reply.ticket)) return;  // asked for an earlier list
    if (!accepted(reply, kTicketTag)) return;
    pages_.firstPageArrived(reply.ticket, reply.page_count, reply.result_table, reply.result_count);
}

void SupportViewController::deliverMoreTicketReply(TicketReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<SupportViewController>(),
                       &SupportViewController::handleMoreTicketReply, std::move(reply));
}

void SupportViewController::handleMoreTicketReply(const TicketReceived& reply) {
    if (!pages_.isCurrent(reply.ticket)) return;
    pages_.nextPageAnswered(reply.ticket, reply.ok == "true", reply.page_count, reply.result_table,
                            reply.result_count);
    if (!accepted(reply, kMoreTicketTag)) return;
    pages_.nextPageArrived(reply.result_table, reply.result_count);
}

void SupportViewController::deliverTicketSendReply(TicketSendReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<SupportViewController>(),
                       &SupportViewController::handleTicketSendReply, std::move(reply));
}

void SupportViewController::handleTicketSendReply(const TicketSendReceived& reply) {
    actionDone(kTicketSendAction);
    if (!acceptedAnswer(reply, kTicketTag, "Your message has been send successfully!")) return;
    textFieldMessage->setText("");
    strBase64.reset();
    sendTicket();
}

int SupportViewController::numberOfRowsInSection(TableView&, int) {
    return pages_.rowCount();
}

std::shared_ptr<TableViewCell> SupportViewController::cellForRowAt(TableView& table,
                                                                   const IndexPath& indexPath) {
    const int r = indexPath.row;
    std::weak_ptr<SupportViewController> weakSelf = sharedAs<SupportViewController>();
    pages_.rowShown(r, [weakSelf] {
        if (auto self = weakSelf.lock()) self->sendMoreTicket();
    });
    auto cell = table.dequeue<SupportTableViewCell>("supportCell", indexPath);
    cell->mainViewSupport->layer()->setCornerRadius(5);
    const Row& row = pages_.row(r);
    cell->setTransform(AffineTransform::rotation(std::numbers::pi));
    cell->labelDate->setText(rowValue(row, "date"));
    cell->labelTextMesaage->setText(rowValue(row, "text"));
    cell->labelSender->setText(rowValue(row, "name"));
    auto attachment = row.find("attach_img_id");
    cell->btnAttach->setHidden(attachment != row.end() && attachment->second.empty());
    cell->iconRead->setImage(
        Image::named(rowValue(row, "seen") == "1" ? "message_read" : "message_unread"));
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
    picker->setMaximumFileSize(kMaxAttachmentBytes);  // a larger file is not even read
    present(picker, true);
}

void SupportViewController::imagePickerDidFinishPicking(ImagePicker& picker,
                                                        const ImagePickerInfo& info) {
    picker.dismiss(true);
    // A picture refused, or an item that gives none, leaves the earlier picture in place.
    if (info.fileTooLarge) {
        showToast(kAttachmentTooLarge);
        return;
    }
    if (!info.originalImage) return;
    auto attachment = supportAttachment(*info.originalImage);
    if (attachment.tooLarge)
        showToast(kAttachmentTooLarge);
    else if (attachment.text)
        strBase64 = std::move(attachment.text);
}

void SupportViewController::imagePickerDidCancel(ImagePicker& picker) {
    picker.dismiss(true);
}

void SupportViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::standard);
}

bool SupportViewController::repeatAction(const std::string& tag) {
    if (tag == kTicketTag)
        sendTicket();
    else if (tag == kMoreTicketTag)
        sendMoreTicket();
    else
        return false;
    return true;
}
