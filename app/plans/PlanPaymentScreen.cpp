/*
 * Drives the payment form from option list to reply. Loading copies the saved options into
 * costSegment and fills the segment from it, and the selected index then picks the row behind the
 * pay label and the payment. A tap on the send button goes through the derived screen's
 * sendPlanRequest, which calls takePayment back here for the checks and values. Replies put the
 * button titles back before they are judged, and repeatAction starts a request again by its tag.
 */
#include "app/plans/PlanPaymentScreen.h"

#include <cctype>
#include <cstdlib>

#include <locale.h>

#include "app/screen/Toast.h"
#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/Image.h"

using namespace platform;

namespace {

// Whether the cost text reads whole as a floating-point number equal to zero, by the C
// library's rules in the C locale. Blanks and other than ASCII make no number.
bool planCostIsZero(const std::string& cost) {
    // For an empty text strtod_l gives 0 and stops at the start, which the last test would take
    // for a whole zero.
    if (cost.empty()) return false;
    // strtod_l skips leading blanks itself, so " 0" has to be turned away here.
    for (unsigned char c : cost)
        if (c > 0x7f || std::isspace(c)) return false;
    // Made on the first call and kept for the process; the point stays the decimal sign whatever
    // the device's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    const double value = strtod_l(cost.c_str(), &end, cLocale);
    // "0.00" is read to its end and counts as zero; "0,00" stops at the comma and does not, nor
    // does "0.5".
    return end == cost.c_str() + cost.size() && value == 0;
}

}  // namespace

void PlanPaymentScreen::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    btnIncrease->layer()->setCornerRadius(5);
    SegmentedControl& options = optionSegment();
    options.removeAllSegments();
    // No options reads as the one empty option the lists hold before the profile's reply.
    costSegment = savedOptions_.empty() ? RowList{Row{}} : savedOptions_;
    // Segment i shows row i; selectedOption relies on this match.
    for (std::size_t i = 0; i < costSegment.size(); ++i) {
        const int index = static_cast<int>(i);
        options.insertSegment(Image::named("nil"), index, true);
        auto title = costSegment[i].find("title");
        options.setTitle(title == costSegment[i].end() ? std::nullopt
                                                       : std::optional<std::string>(title->second),
                         index);
    }
    // The label reads the selected segment, so the selection comes first.
    options.setSelectedSegmentIndex(0);
    showAmountToPay();
}

const Row& PlanPaymentScreen::selectedOption() const {
    static const Row kNoOption;
    const int index = optionSegment().selectedSegmentIndex();
    // No selection or an index past the rows gives the empty row, which is static so the reference
    // stays valid.
    if (index < 0 || index >= static_cast<int>(costSegment.size())) return kNoOption;
    return costSegment[index];
}

void PlanPaymentScreen::showAmountToPay() {
    youShouldPay->setText("You should pay " + rowValue(selectedOption(), "cost") + " USDT!");
}

std::optional<PlanPayment> PlanPaymentScreen::takePayment() {
    // One payment at a time: a tap while one is out (or renewing its token) sends nothing.
    if (actionIsOut(form_.planTag)) return std::nullopt;
    const int way = paymentWaySegment->selectedSegmentIndex();
    const Row& option = selectedOption();
    if (way == 0 && !(form_.freeOptionSkipsChecks && planCostIsZero(rowValue(option, "cost")))) {
        if (transactionIdTextField->text().empty()) {
            showToast(form_.transactionCheck);
            return std::nullopt;
        }
        if (paymentApprovalTextField->text().empty()) {
            showToast(form_.approvalCheck);
            return std::nullopt;
        }
    }
    // Reached only once the checks have passed, so a stopped tap leaves the button and the tag
    // free for the next one.
    btnIncrease->setTitle(form_.busyTitle);
    actionSent(form_.planTag);
    return PlanPayment{StoredSettings::read(StoredSettings::userId), rowValue(option, "id"),
                       std::to_string(way), transactionIdTextField->text(),
                       paymentApprovalTextField->text()};
}

void PlanPaymentScreen::handlePlanReply(const PlanReplyRecord& reply) {
    btnIncrease->setTitle(form_.repliedTitle);
    acceptedAnswer(reply, form_.planTag, reply.message);
}

void PlanPaymentScreen::btnIncreaseClick(View&) {
    sendPlanRequest();
}

void PlanPaymentScreen::btnBackClick(View&) {
    dismiss(true);
}

void PlanPaymentScreen::sendSendApproval() {
    informationButton().setTitle(kInformationBusyTitle);
    SendApprovalApi().request(
        SendApprovalSend(SaveData::userMail, StoredSettings::read(StoredSettings::userId)),
        sharedAs<PlanPaymentScreen>());
}

void PlanPaymentScreen::deliverSendApprovalReply(SendApprovalReceived reply) {
    handOverReply(&PlanPaymentScreen::handleSendApprovalReply, std::move(reply));
}

void PlanPaymentScreen::handleSendApprovalReply(const SendApprovalReceived& reply) {
    informationButton().setTitle(kInformationTitle);
    if (accepted(reply, kApprovalTag)) showToast(kInformationSent);
}

bool PlanPaymentScreen::repeatAction(const std::string& tag) {
    // The plan request goes through takePayment again, with the form as it stands now. True says
    // the tag is known here, not that a request went out.
    if (tag == form_.planTag) {
        sendPlanRequest();
        return true;
    }
    if (tag == kApprovalTag) {
        sendSendApproval();
        return true;
    }
    return false;
}

void PlanPaymentScreen::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::standard);
}
