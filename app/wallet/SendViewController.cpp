/*
 * Runs the transfer screen: it loads the history page by page, looks up the receiver's name while
 * the ID is typed, and sends the transfer itself. Each send method builds a request from the
 * stored user id and the current fields and names this screen as the receiver. Replies enter
 * through the deliver methods, which pass them by envelope::handOver to the matching handle
 * method. An accepted transfer reloads the history from the first page, and repeatAction runs a
 * request again by its tag.
 */
#include "app/wallet/SendViewController.h"

#include <utility>

#include "app/shell/StoredSettings.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kUsernameTag{"username"};
// Serves three purposes: it stops a second transfer while one is out, goes with the check of the
// answer, and lets repeatAction find the method again.
constexpr RequestTag kTransferRequestTag{"transfer"};

}  // namespace

void SendViewController::viewDidLoad() {
    WalletScreen::viewDidLoad();
    // The values are matched by position, and several are plain strings, "Transfer" even twice, so
    // a swapped pair would go unnoticed by the compiler.
    setUpWallet({viewHolderWallet,
                 mainView,
                 sendLabel,
                 minimumAmount,
                 transferHistoryLabel,
                 tableView,
                 spinner,
                 blur,
                 btnTransfer,
                 "Transfer",
                 "sendTableCell",
                 "Amount you entered is invalid!",
                 "Transfer",
                 {{"Transfer Date", "date"}, {"Transfer Amount", "amount"}, {"User", "user"}}});
    // Fires on every edit, not when typing ends, so a long ID causes many lookups; the counter in
    // sendUsername sorts out their answers.
    reciverIdTextField->addTarget(sharedAs<SendViewController>(), "reciverIdChangeWithSender",
                                  &SendViewController::reciverIdChangeWithSender,
                                  ControlEvent::editingChanged);
    sendTransfer();
}

// Used for the first load, after an accepted transfer and for a repeat. The ticket goes along with
// the request as well as supplying its page text.
void SendViewController::sendTransfer() {
    auto ticket = startFirstPage();
    TransferApi().request(TransferSend(StoredSettings::read(StoredSettings::userId),
                                       ticket.pageText(), PagedList::kOffset),
                          sharedAs<SendViewController>(), ticket);
}

void SendViewController::sendMoreTransfer() {
    auto ticket = startNextPage();
    // Without a ticket there is no next page to ask for now, and nothing is sent.
    if (!ticket) return;
    TransferApi().requestMore(TransferSend(StoredSettings::read(StoredSettings::userId),
                                           ticket->pageText(), PagedList::kOffset),
                              sharedAs<SendViewController>(), *ticket);
}

void SendViewController::reciverIdChangeWithSender(View&) {
    sendUsername();
}

void SendViewController::sendUsername() {
    // Every lookup before this one is answered too late to be shown.
    const auto lookup = ++lookups_;
    const std::string user = reciverIdTextField->text();
    // The counter is raised before this check, so clearing the field also outdates a lookup still
    // under way. If typing an ID made the counter 5, clearing makes it 6, and the late answer
    // carrying 5 is dropped instead of putting a name beside an empty field.
    if (user.empty()) {
        receiverNameTextView->setText(kUnknownName);
        return;
    }
    // The name shown so far belongs to another text: none until this lookup answers.
    receiverNameTextView->setText("");
    UsernameApi().request(UsernameSend(StoredSettings::read(StoredSettings::userId), user),
                          sharedAs<SendViewController>(), lookup);
}

void SendViewController::btnTransferClick(View&) {
    sendTransferRequest();
}

void SendViewController::sendTransferRequest() {
    // Comes before any reading of the fields, so a second tap while a transfer is out does nothing
    // and cannot send the amount twice.
    if (actionIsOut(kTransferRequestTag)) return;
    const std::string amount = amountTextField->text();
    if (!amountPasses(amount)) return;
    const std::string user = reciverIdTextField->text();
    // The busy state is entered only after both fields have passed, so these early returns leave
    // nothing to undo.
    if (user.empty()) {
        showToast(kNoReceiverMessage);
        return;
    }
    showRequestBusy(kTransferRequestTag);
    TransferRequestApi().request(
        TransferRequestSend(StoredSettings::read(StoredSettings::userId), amount, user),
        sharedAs<SendViewController>());
}

// ---------------------------------------------------------------------------
// Replies

void SendViewController::deliverTransferReply(TransferReceived reply) {
    // The reply is taken by value and moved on, which spares a copy; the shared pointer and the
    // method pointer tell the hand-over where to go. The other deliver methods have the same form
    // and differ only in the handler.
    envelope::handOver(envelope::HandOver::sync, sharedAs<SendViewController>(),
                       &SendViewController::handleTransferReply, std::move(reply));
}

void SendViewController::handleTransferReply(const TransferReceived& reply) {
    takeFirstPage(reply);
}

void SendViewController::deliverMoreTransferReply(TransferReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<SendViewController>(),
                       &SendViewController::handleMoreTransferReply, std::move(reply));
}

void SendViewController::handleMoreTransferReply(const TransferReceived& reply) {
    takeNextPage(reply);
}

void SendViewController::deliverUsernameReply(UsernameReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<SendViewController>(),
                       &SendViewController::handleUsernameReply, std::move(reply));
}

void SendViewController::handleUsernameReply(const UsernameReceived& reply) {
    // An answer to an earlier text of the field, or to a field emptied since, names nobody.
    if (reply.lookup != lookups_) return;
    // The unknown name is set first and replaced only if the reply is accepted, so a refused
    // lookup does not leave the label blank as sendUsername left it.
    if (reply.ok != "true") receiverNameTextView->setText(kUnknownName);
    if (accepted(reply, kUsernameTag)) receiverNameTextView->setText(reply.name);
}

void SendViewController::deliverTransferRequestReply(TransferRequestReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<SendViewController>(),
                       &SendViewController::handleTransferRequestReply, std::move(reply));
}

void SendViewController::handleTransferRequestReply(const TransferRequestReceived& reply) {
    // Done before the answer is judged, so that a refused transfer also frees the screen.
    endRequestBusy();
    if (!acceptedAnswer(reply, kTransferRequestTag, kSentMessage)) return;
    sendTransfer();  // the card and the whole history anew, from page 1
}

// The send methods read the fields afresh, so a repeated transfer or lookup uses what is typed
// now, not what the first attempt sent. False tells the caller that the tag is not one of this
// screen's.
bool SendViewController::repeatAction(const std::string& tag) {
    if (tag == kViewTag)
        sendTransfer();
    else if (tag == kMoreTag)
        sendMoreTransfer();
    else if (tag == kUsernameTag)
        sendUsername();
    else if (tag == kTransferRequestTag)
        sendTransferRequest();
    else
        return false;
    return true;
}
