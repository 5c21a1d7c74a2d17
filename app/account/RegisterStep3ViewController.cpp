/*
 * Completes a registration from the values steps 1 and 2 left in SaveData and the entries made
 * here. Loading asks for the cost list, whose reply fills the cost wheel; the position wheel has
 * fixed titles. Both wheels share one set of delegate methods, which tell them apart by address
 * and keep the chosen rows as indexes. sendRegisterStep3 turns those indexes into a hand number
 * and a cost id. Three requests with separate tags can overlap, but only the registration covers
 * the screen and is limited to one at a time.
 */
#include "app/account/RegisterStep3ViewController.h"

#include <algorithm>

#include "app/account/SignInViewController.h"
#include "app/screen/Toast.h"
#include "app/shell/SaveData.h"
#include "app/shell/SplashBtnViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kRegisterCostSpinnerTag{"registerCostSpinner"};
// Used only to judge the reply: this request is not marked as out, so it never blocks another tap.
constexpr RequestTag kResendApprovalTag{"resendApproval"};
constexpr RequestTag kRegister3Tag{"register3"};

// The hand positions under the introducer; position i is sent as hand i + 1.
const std::vector<std::string> kPositions = {"Left",          "Right",         "Left of left",
                                             "Right of left", "Left of right", "Right of right"};

// Fixed, unlike the width: content laid out lower than this cannot be scrolled fully into view, so
// raise it when the form grows.
constexpr double kScrollContentHeight = 820;

}  // namespace

void RegisterStep3ViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    blureView->setHidden(true);
    indicator->setHidden(true);
    textViewIntroducerId->setText(SaveData::introducerMail);

    using Screen = RegisterStep3ViewController;
    auto self = sharedAs<Screen>();
    // Handled once this returns, like every reply.
    RegisterCostApi().request(RegisterCostSend(), self);

    scroller->setScrollDelegate(sharedAs<ScrollViewDelegate>());
    btnNext->layer()->setCornerRadius(5);
    btnExit->layer()->setCornerRadius(15);
    // The wheels' rows in white.
    pickerPosion->setTintColor(Color::white());
    pickerCost->setTintColor(Color::white());
    // The wheels hold no titles themselves; they ask this object for counts and rows, so it must
    // be set as their source before reloading.
    for (const auto& picker : {pickerPosion, pickerCost}) {
        picker->setDelegate(sharedAs<PickerViewDelegate>());
        picker->setDataSource(sharedAs<PickerViewDataSource>());
    }
    // The titles go in before the reload, which makes the wheel ask for its row count again. The
    // cost wheel stays empty until its reply arrives.
    pickerDataPosion = kPositions;
    pickerPosion->reloadAllComponents();

    // Step 1 stores "true" or "false" here. With the wheel hidden no row can be picked, so
    // selectedPosion stays 0 and hand 1 is sent.
    if (SaveData::allowHand == "false") {
        pickerPosion->setHidden(true);
        titlePostion->setHidden(true);
        // Hiding a view does not free its space in the layout, so the full name title is tied to
        // the introducer label instead: with that label's top at 100, the title's top is at 136.
        LayoutConstraint::activate(
            {LayoutConstraint::make(titleFullName, LayoutAttribute::top, LayoutRelation::equal,
                                    textViewIntroducerId, LayoutAttribute::top, 1, 36)});
    }

    btnExit->setUserInteractionEnabled(true);
    btnExit->addGestureRecognizer(
        TapGestureRecognizer::make(self, "exitTapped", &Screen::exitTapped));
    btnResendApproval->setUserInteractionEnabled(true);
    btnResendApproval->addGestureRecognizer(
        TapGestureRecognizer::make(self, "ResendApprovalTapped", &Screen::ResendApprovalTapped));
}

// The width is settled only by layout, so the content size is set here and not while loading. It
// is set again on each pass, which follows a change of width.
void RegisterStep3ViewController::viewDidLayoutSubviews() {
    ServiceScreen::viewDidLayoutSubviews();
    scroller->setContentSize({view()->frame().size.width, kScrollContentHeight});
}

// ---------------------------------------------------------------------------
// Pickers

const std::vector<std::string>& RegisterStep3ViewController::titlesOf(
    const PickerView& picker) const {
    // Compares addresses, not contents. A picker other than pickerPosion is taken for the cost
    // wheel, so a third one would need its own case here and in didSelectRow.
    return &picker == pickerPosion.get() ? pickerDataPosion : pickerDataCost;
}

int RegisterStep3ViewController::numberOfComponents(PickerView&) {
    return 1;
}

int RegisterStep3ViewController::numberOfRowsInComponent(PickerView& picker, int) {
    return static_cast<int>(titlesOf(picker).size());
}

std::optional<std::string> RegisterStep3ViewController::titleForRow(PickerView& picker, int row,
                                                                    int) {
    const auto& titles = titlesOf(picker);
    // Guards the index, since the cost titles are replaced while the wheel exists. With three
    // titles, rows 0 to 2 have one and row 3 gives nothing.
    if (row < 0 || row >= static_cast<int>(titles.size())) return std::nullopt;
    return titles[row];
}

// Stores the row alone; its meaning is looked up on sending. A new cost list therefore has to set
// selectedCost again, as handleRegisterCostReply does.
void RegisterStep3ViewController::didSelectRow(PickerView& picker, int row, int) {
    if (&picker == pickerPosion.get())
        selectedPosion = row;
    else
        selectedCost = row;
}

// ---------------------------------------------------------------------------
// Actions

void RegisterStep3ViewController::exitTapped() {
    present(Storyboard::instantiate<SplashBtnViewController>("SplashStoryboard", "splashBtn"),
            true);
}

void RegisterStep3ViewController::btnNextClick(View&) {
    sendRegisterStep3();
}

// Checks run from the top and stop at the first failure, so one message is shown per tap. All of
// them come before the cover and before the tag is marked as out, so a failed check leaves the
// form ready for another try.
void RegisterStep3ViewController::sendRegisterStep3() {
    // One request at a time: a tap while it is out (or renewing its token) sends nothing.
    if (actionIsOut(kRegister3Tag)) return;
    if (textFieldFullName->text().empty()) {
        showToast("Full name not entered!");
        return;
    }
    if (textFieldTransactionID->text().empty()) {
        showToast("Transaction ID not entered!");
        return;
    }
    if (textFieldPaymentApproval->text().empty()) {
        showToast("Payment approval not entered!");
        return;
    }
    // A registration without a cost would only be refused: say so instead of sending it.
    std::string cost;
    // Before the list arrives the table is empty, so row 0 fails 0 < 0 and cost stays empty. A row
    // without an id, or with an empty one, ends the same way, in the message below.
    if (selectedCost >= 0 && selectedCost < static_cast<int>(result_tableCost.size())) {
        const Row& row = result_tableCost[selectedCost];
        if (auto id = row.find("id"); id != row.end()) cost = id->second;
    }
    if (cost.empty()) {
        showToast(kNoCostMessage);
        return;
    }

    blureView->setHidden(false);
    indicator->setHidden(false);
    actionSent(kRegister3Tag);
    // The address and the introducer come from SaveData, not from this form. The position is sent
    // counting from 1: row 2, "Left of left", goes out as "3".
    RegisterStep3Send record(SaveData::email, SaveData::introducerId,
                             std::to_string(selectedPosion + 1), textFieldFullName->text(),
                             textFieldTransactionID->text(), textFieldPaymentApproval->text(),
                             cost);
    RegisterStep3Api().request(record, sharedAs<RegisterStep3ViewController>());
}

void RegisterStep3ViewController::ResendApprovalTapped() {
    // A second mail is harmless: each tap sends one.
    SendApprovalApi().request(SendApprovalSend(SaveData::email, "0"),
                              sharedAs<RegisterStep3ViewController>());
}

// ---------------------------------------------------------------------------
// Replies

void RegisterStep3ViewController::deliverRegisterCostReply(RegisterCostReceived reply) {
    envelope::handOver(envelope::HandOver::async, sharedAs<RegisterStep3ViewController>(),
                       &RegisterStep3ViewController::handleRegisterCostReply, std::move(reply));
}

// A refused reply returns before anything is replaced, so the wheel keeps its rows; if it had
// none, sending goes on showing kNoCostMessage.
void RegisterStep3ViewController::handleRegisterCostReply(const RegisterCostReceived& reply) {
    if (!accepted(reply, kRegisterCostSpinnerTag)) return;
    // Rebuilt whole from this reply, so title i always names row i; a row without a title
    // shows an empty one.
    result_tableCost = reply.result_table;
    pickerDataCost.clear();
    // One title is added for each row, even an untitled one. Skipping such a row would shift the
    // later titles, and the wheel would show one cost while another's id was sent.
    for (const Row& row : result_tableCost) {
        auto title = row.find("title");
        pickerDataCost.push_back(title == row.end() ? std::string() : title->second);
    }
    // Reloaded before the selection is read, so the wheel answers for the new rows. A negative
    // answer, meaning no selection, becomes 0, which the range check on sending still turns away
    // when the list is empty.
    pickerCost->reloadAllComponents();
    // The row sent is the row shown, also when a shorter list moved the wheel.
    selectedCost = std::max(0, pickerCost->selectedRowInComponent(0));
}

void RegisterStep3ViewController::deliverRegisterStep3Reply(RegisterStep3Received reply) {
    envelope::handOver(envelope::HandOver::async, sharedAs<RegisterStep3ViewController>(),
                       &RegisterStep3ViewController::handleRegisterStep3Reply, std::move(reply));
}

// Uncovers the form first, so that after a refusal the entries can be corrected and sent again.
void RegisterStep3ViewController::handleRegisterStep3Reply(const RegisterStep3Received& reply) {
    blureView->setHidden(true);
    indicator->setHidden(true);
    if (!accepted(reply, kRegister3Tag)) return;
    // Sign-in gets the service's own words here, whereas the reminder screens put a fixed text in
    // the same place.
    SaveData::message = reply.message;
    present(
        Storyboard::instantiate<SignInViewController>("SignInStoryboard", "signInViewController"),
        true);
}

void RegisterStep3ViewController::deliverSendApprovalReply(SendApprovalReceived reply) {
    envelope::handOver(envelope::HandOver::async, sharedAs<RegisterStep3ViewController>(),
                       &RegisterStep3ViewController::handleSendApprovalReply, std::move(reply));
}

// Stays on this screen and leaves the cover alone, since a registration may be out at the same
// time.
void RegisterStep3ViewController::handleSendApprovalReply(const SendApprovalReceived& reply) {
    if (!accepted(reply, kResendApprovalTag)) return;
    showToast("Registration information has been send to your mail!");
}

bool RegisterStep3ViewController::repeatAction(const std::string& tag) {
    // The cost list and the mail are not asked again: the list stays as it is and the member
    // can tap the resend label again.
    if (tag != kRegister3Tag) return false;
    // Builds the record afresh from the fields and wheels as they are now, and all the checks
    // apply again.
    sendRegisterStep3();
    return true;
}

void RegisterStep3ViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::account);
}
