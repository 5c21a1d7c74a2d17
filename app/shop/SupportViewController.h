#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "app/api/TicketApi.h"
#include "app/api/TicketSendApi.h"
#include "app/screen/ServiceScreen.h"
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
    // The largest picture a message carries, as the picked file and as its PNG representation
    // (the README names it); a larger one is refused with kAttachmentTooLarge.
    static constexpr std::size_t kMaxAttachmentBytes = 32 * 1024 * 1024;
    // The most pixels a picked picture may have, read from its header before it is decoded:
    // the decoded picture, not the file, is what takes the memory. A photograph whose PNG
    // representation fits kMaxAttachmentBytes has fewer. A larger one gets the same toast.
    static constexpr std::size_t kMaxAttachmentPixels = 32 * 1024 * 1024;
    static inline const std::string kAttachmentTooLarge =
        "This picture is too large to send! Please choose one of at most 32 MB.";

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
    // The picked picture, sent as `attach` (null: none). Shared with the request that sends it,
    // which writes it into the body without another copy.
    envelope::SharedText strBase64;
};

// A picture as a message carries it: its PNG representation as Base64 text in 64-character
// lines joined by "\r\n". No text when the picture has no PNG representation (not a picture,
// or one that does not decode), or when it is too large (the picture's file or its PNG
// representation over SupportViewController::kMaxAttachmentBytes, or more pixels than
// SupportViewController::kMaxAttachmentPixels).
struct SupportAttachment {
    envelope::SharedText text;
    bool tooLarge = false;
};
SupportAttachment supportAttachment(const platform::Image& picture);
