#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/api/TicketApi.h"
#include "app/api/TicketSendApi.h"
#include "app/shell/ServiceScreen.h"
#include "app/shop/PagedTable.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

// The support tab: the conversation, newest message at the bottom (the table is turned half a
// turn and each row back), a page at a time; a message with an optional picture is sent.
class SupportViewController : public ServiceScreen,
                              public platform::TableViewDataSource,
                              public platform::ImagePickerDelegate {
  public:
    std::string className() const override { return "SupportViewController"; }
    void viewDidLoad() override;

    void btnSendClick();
    void btnAttachClick();
    void btnBackClick();
    // A row's attachment button: opens the attachment of the row its tag names.
    void pressed(platform::View& sender);

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAt(
        platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    void imagePickerDidFinishPicking(platform::ImagePicker& picker,
                                     const platform::ImagePickerInfo& info) override;
    void imagePickerDidCancel(platform::ImagePicker& picker) override;

    void sendTicket();
    void sendMoreTicket();
    void sendTicketSend();
    void showImageSourceSheet();
    void openImagePicker(platform::ImagePickerSourceType source);

    void deliverTicketReply(TicketReceived reply);
    void handleTicketReply(const TicketReceived& reply);
    void deliverMoreTicketReply(TicketReceived reply);
    void handleMoreTicketReply(const TicketReceived& reply);
    void deliverTicketSendReply(TicketSendReceived reply);
    void handleTicketSendReply(const TicketSendReceived& reply);

    // Outlets.
    std::shared_ptr<platform::ActivityIndicator> indicator;
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::TextField> textFieldMessage;

  protected:
    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;

  private:
    PagedTable pages_;
    std::string strBase64;  // the picked picture, sent as `attach`
};

// A picture's PNG representation as Base64 text in 64-character lines joined by "\r\n", as a
// message carries it; none when the picture has no PNG representation.
std::optional<std::string> supportAttachmentText(const platform::Image& picture);
