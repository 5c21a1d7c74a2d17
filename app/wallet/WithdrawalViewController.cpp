/*
 * Connects the withdrawal service to the shared wallet screen. Loading the view hands the outlets
 * and texts to setUpWallet and then asks for the first history page; further pages follow when the
 * table reaches its last row. Replies enter through the deliver methods, which pass them by
 * handOver to the handle methods, and these leave the page work to WalletScreen. An accepted
 * withdrawal request loads the history again, so the balance shown comes from the service and is
 * never computed here.
 */
#include "app/wallet/WithdrawalViewController.h"

#include <utility>

#include "app/shell/StoredSettings.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kWithdrawalRequestTag{"request"};

}  // namespace

void WithdrawalViewController::viewDidLoad() {
    WalletScreen::viewDidLoad();
    // The values fill WalletParts by position, so their order must match its fields. Balance,
    // minimum and heading are all labels, and swapping two of them would still compile.
    setUpWallet({viewHolderWallet,
                 mainView,
                 withdrawalLabel,
                 minimumAmount,
                 withdrawalHistoryTitle,
                 tableView,
                 spinner,
                 blur,
                 btnRequest,
                 "Request",
                 "withdrawalHistoryCell",
                 "Amount you entered is invalid!123",
                 "Withdrawal",
                 {{"Request Date", "date"},
                  {"Request Amount", "amount"},
                  {"Payment Type", "type"},
                  {"Status", "status"},
                  {"Transaction ID", "payment"}}});
    // Comes after setUpWallet, because startFirstPage already uses the parts stored there.
    sendWithdrawal();
}

void WithdrawalViewController::sendWithdrawal() {
    auto ticket = startFirstPage();
    WithdrawalApi().request(WithdrawalSend(StoredSettings::read(StoredSettings::userId),
                                           ticket.pageText(), PagedList::kOffset),
                            sharedAs<WithdrawalViewController>(), ticket);
}

void WithdrawalViewController::sendMoreWithdrawal() {
    // No ticket means no request, which keeps repeated calls from the table's last row harmless.
    auto ticket = startNextPage();
    if (!ticket) return;
    WithdrawalApi().requestMore(WithdrawalSend(StoredSettings::read(StoredSettings::userId),
                                               ticket->pageText(), PagedList::kOffset),
                                sharedAs<WithdrawalViewController>(), *ticket);
}

void WithdrawalViewController::requestClick(View&) {
    sendWithdrawalRequest();
}

void WithdrawalViewController::sendWithdrawalRequest() {
    if (actionIsOut(kWithdrawalRequestTag)) return;
    // The text is read once, so the amount that is tested is the very amount that is sent.
    const std::string amount = textFieldAmount->text();
    if (!amountPasses(amount)) return;
    showRequestBusy(kWithdrawalRequestTag);
    WithdrawalRequesApi().request(
        WithdrawalRequesSend(StoredSettings::read(StoredSettings::userId), amount,
                             std::to_string(selectWalletSegment->selectedSegmentIndex())),
        sharedAs<WithdrawalViewController>());
}

// ---------------------------------------------------------------------------
// Replies

void WithdrawalViewController::deliverWithdrawalReply(WithdrawalReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<WithdrawalViewController>(),
                       &WithdrawalViewController::handleWithdrawalReply, std::move(reply));
}

void WithdrawalViewController::handleWithdrawalReply(const WithdrawalReceived& reply) {
    takeFirstPage(reply);
}

void WithdrawalViewController::deliverMoreWithdrawalReply(WithdrawalReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<WithdrawalViewController>(),
                       &WithdrawalViewController::handleMoreWithdrawalReply, std::move(reply));
}

void WithdrawalViewController::handleMoreWithdrawalReply(const WithdrawalReceived& reply) {
    takeNextPage(reply);
}

void WithdrawalViewController::deliverWithdrawalRequestReply(WithdrawalRequesReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<WithdrawalViewController>(),
                       &WithdrawalViewController::handleWithdrawalRequestReply, std::move(reply));
}

void WithdrawalViewController::handleWithdrawalRequestReply(const WithdrawalRequesReceived& reply) {
    // The screen is uncovered before the answer is judged, so a refused request also gives the
    // member the form back.
    endRequestBusy();
    if (!acceptedAnswer(reply, kWithdrawalRequestTag, kSentMessage)) return;
    sendWithdrawal();  // the card and the whole history anew, from page 1
}

// Maps a tag back to the send method it came from. A repeated withdrawal runs
// sendWithdrawalRequest from the top, so its guard and amount tests apply again. The result true
// means that the tag is one of this screen's, not that a request went out: sendMoreWithdrawal may
// get no ticket.
bool WithdrawalViewController::repeatAction(const std::string& tag) {
    if (tag == kViewTag)
        sendWithdrawal();
    else if (tag == kMoreTag)
        sendMoreWithdrawal();
    else if (tag == kWithdrawalRequestTag)
        sendWithdrawalRequest();
    else
        return false;
    return true;
}
