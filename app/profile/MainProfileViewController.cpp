/*
 * Shows the member's profile, its edit form and the plan actions as three pages of one collection
 * view. Choosing a page requests the profile; an accepted reply fills the fields here and the
 * lists in SaveData that the plan screens read, then reloads the pages. An edit checks its fields,
 * goes out through sendEdit under its own tag with its cell, and its handler ends the busy state
 * before judging the reply. sentEdits_ keeps what was sent, so repeatAction can send an edit again
 * when its page is out of view.
 */
#include "app/profile/MainProfileViewController.h"

#include <utility>

#include "app/account/EmailAddress.h"
#include "app/profile/UpgardeHistoryTableViewCell.h"
#include "app/screen/Toast.h"
#include "app/shell/Functions.h"
#include "app/shell/PopupViewController.h"
#include "app/shell/Preferences.h"
#include "app/shell/Restart.h"
#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// The tags of this screen's requests.
constexpr RequestTag kProfileTag{"profile"};
constexpr RequestTag kProfileInfoTag{"profile_info"};
constexpr RequestTag kEmailChangeTag{"email_change"};
constexpr RequestTag kEmailActivationTag{"email_activation"};
constexpr RequestTag kWalletErcTag{"wallet_erc"};
constexpr RequestTag kWalletTrcTag{"wallet_trc"};
constexpr RequestTag kChangePinTag{"change_pin"};

const Color kProfilePurple = Color::fromRgb(153, 41, 234);
const Color kProfileGradientEnd = Color::fromRgb(88, 8, 251);

// Heights of the pages' contents, which the scroller is sized to.
constexpr double kProfilePageContentHeights[] = {938, 1600, 450};

// The plan actions: the reply's flag, the title offered, and the plan screen it opens.
struct ProfilePlanAction {
    std::string ProfileReceived::*flag;
    // Also the key by which planBtnClick finds the action again, so no two actions may share a
    // title.
    const char* title;
    const char* identifier;
};

// The order here is the order of the buttons on the plan page, which has room for the first three
// allowed actions.
const ProfilePlanAction kProfilePlanActions[] = {
    {&ProfileReceived::allow_upgrade_normal, "Increase Register Cost", "increase"},
    {&ProfileReceived::allow_set_binary, "Set Binary Plan", "SetBinary"},
    {&ProfileReceived::allow_upgrade_binary, "Upgrade Binary Plan", "UpgradeBinary"},
    {&ProfileReceived::allow_set_left, "Activate Binary Plan for Left Hand", "ActivateLeft"},
    {&ProfileReceived::allow_upgrade_left, "Upgrade Binary Plan For Left Hand", "UpgradeLeft"},
    {&ProfileReceived::allow_set_right, "Activate Binary Plan for Right Hand", "ActivateRight"},
    {&ProfileReceived::allow_upgrade_right, "Upgrade Binary Plan For Right Hand", "UpgradeRight"},
};

// "Not Activated!" for a hand whose plan is exactly "0".
std::string profileHandPlanText(const std::string& plan) {
    return plan == "0" ? "Not Activated!" : plan;
}

// A login or security PIN: six ASCII digits.
bool isProfilePin(const std::string& text) {
    // "012345" passes, since the text is tested and not its value; "12345" is too short.
    return Functions::isNumber(text) && text.size() == 6;
}

// The segment of a stored "LOGIN_TYPE"; anything but "0" to "3" selects the first.
int loginTypeSegment(const std::string& stored) {
    // "2" gives segment 2, while "12" and an empty text give 0.
    if (stored.size() == 1 && stored[0] >= '0' && stored[0] <= '3') return stored[0] - '0';
    return 0;
}

// The edits of the edit page, by their token tags.
const RequestTag kProfileEditTags[] = {kProfileInfoTag, kEmailChangeTag, kEmailActivationTag,
                                       kWalletErcTag,   kWalletTrcTag,   kChangePinTag};

// An action is attached to a button once, whatever the number of fills.
template <class Method>
void attachProfileActionOnce(Button& button,
                             const std::shared_ptr<MainProfileViewController>& screen,
                             const char* name, Method method) {
    // The test is for any touch-up action, not for this method, so a button that was given another
    // step keeps it when its cell is filled again.
    if (!button.hasActions(ControlEvent::touchUpInside))
        button.addTarget(screen, name, method, ControlEvent::touchUpInside);
}

}  // namespace

// ---------------------------------------------------------------------------
// Header and pages

void MainProfileViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    setUpHeader();
}

void MainProfileViewController::viewDidAppear(bool animated) {
    ServiceScreen::viewDidAppear(animated);
    // Coming back from a plan screen lands on the profile page and requests the profile anew, so
    // the outcome of a plan request can show.
    scrollToSection(kProfilePage);
    setUpHeader();
}

void MainProfileViewController::setUpHeader() {
    // One gradient at a time: a new showing replaces the one before.
    if (headerGradient_) headerGradient_->removeFromSuperlayer();
    headerGradient_ = GradientLayer::make();
    // The start point is on the right edge, so the purple lies right and the end colour left.
    headerGradient_->setColors({kProfilePurple, kProfileGradientEnd});
    headerGradient_->setStartPoint({1, 0.5});
    headerGradient_->setEndPoint({0, 0.5});
    // Height comes from the holder and width from mainView; the holder's own width is not used.
    Rect frame = viewHolderTop->bounds();
    frame.size.width = mainView->frame().size.width;
    headerGradient_->setFrame(frame);
    // Index 0 puts the gradient behind the holder's other layers; on top it would cover them.
    viewHolderTop->layer()->insertSublayer(headerGradient_, 0);

    viewBtns->layer()->setCornerRadius(5);
    // An item is as wide as mainView, so one page fills the width and centring an item shows that
    // page alone.
    collectionFlow->setItemSize(
        {mainView->frame().size.width, collectionView->frame().size.height});
    labelName->setText(StoredSettings::read(StoredSettings::userName));
    labelID->setText(StoredSettings::read(StoredSettings::userId));
}

void MainProfileViewController::btnProfleIconClick(View&) {
    scrollToSection(kProfilePage);
}
void MainProfileViewController::btnProfleTextClick(View&) {
    scrollToSection(kProfilePage);
}
void MainProfileViewController::btnEditIconClick(View&) {
    scrollToSection(kEditPage);
}
void MainProfileViewController::btnEditTextClick(View&) {
    scrollToSection(kEditPage);
}
void MainProfileViewController::btnPlanIconClick(View&) {
    scrollToSection(kPlanPage);
}
void MainProfileViewController::btnPlanTextClick(View&) {
    scrollToSection(kPlanPage);
}

// The page is the item's index and also indexes the arrays below, so it must be 0 to 2. Page 1,
// for example, gives the edit icon "btnEdit_p", the other two their "_w" images, and the scroller
// a height of 1600.
void MainProfileViewController::scrollToSection(int page) {
    collectionView->scrollToItem(IndexPath(page, 0), ScrollPosition::centeredHorizontally, true);
    const std::pair<Button*, Button*> buttons[] = {{btnProfileIcon.get(), btnProfileText.get()},
                                                   {btnEditIcon.get(), btnEditText.get()},
                                                   {btnPlanIcon.get(), btnPlanText.get()}};
    const char* icons[] = {"btnProfile", "btnEdit", "btnPlan"};
    for (int n = 0; n < 3; ++n) {
        const bool chosen = n == page;
        buttons[n].first->setImage(Image::named(std::string(icons[n]) + (chosen ? "_p" : "_w")));
        buttons[n].second->setTitleColor(chosen ? kProfilePurple : Color::white());
    }
    scroller->setContentSize({view()->frame().size.width, kProfilePageContentHeights[page]});
    // Requested on each page change, also when the page tapped is the one already showing.
    sendProfile();
}

int MainProfileViewController::numberOfItemsInSection(CollectionView&, int) {
    // Has to agree with the three buttons and content heights that scrollToSection indexes.
    return 3;
}

std::shared_ptr<CollectionViewCell> MainProfileViewController::cellForItemAt(
    CollectionView& collection, const IndexPath& indexPath) {
    if (indexPath.item() == kProfilePage) {
        auto cell = collection.dequeue<ProfileCollectionViewCell>("cellProfileProfile", indexPath);
        fillProfilePage(*cell);
        return cell;
    }
    if (indexPath.item() == kEditPage) {
        // Kept for editCell, which finds the edit page again by this path when a button is tapped
        // or a request is repeated.
        indexPath1 = indexPath;
        auto cell = collection.dequeue<ProfileCollectionViewCell>("cellProfileEdit", indexPath);
        fillEditPage(*cell);
        return cell;
    }
    // Any item other than the profile and edit pages falls through to the plan page.
    auto cell = collection.dequeue<ProfileCollectionViewCell>("cellProfilePlan", indexPath);
    fillPlanPage(*cell);
    return cell;
}

void MainProfileViewController::fillProfilePage(ProfileCollectionViewCell& cell) {
    cell.phoneNumber->setText(phone);
    cell.email->setText(mail);
    cell.walletERC20->setText(wallet_erc20);
    cell.walletTRC20->setText(wallet_trc20);
    cell.introducerName->setText(introducer_name);
    cell.introducerID->setText(introducer_id);

    // The stored type decides which plan is shown. handleProfileReply writes it before it reloads
    // the pages, so the type and the fields come from the same reply.
    if (StoredSettings::read(StoredSettings::userType) == Preferences::userTypeNormal) {
        cell.planText->setText(cost);
        cell.planTitle->setText("Register Cost");
        cell.leftHandPlanView->setHidden(true);
        cell.rightHandPlanView->setHidden(true);
    } else {
        cell.planText->setText(binary_plan);
        cell.planTitle->setText("Binary Plan");
        // Shown again explicitly, because an earlier fill for a normal member may have hidden them
        // in this cell.
        cell.leftHandPlanView->setHidden(false);
        cell.rightHandPlanView->setHidden(false);
        cell.leftHandPlan->setText(profileHandPlanText(left_plan));
        cell.rightHandPlan->setText(profileHandPlanText(right_plan));
    }

    cell.upgradeHistory->setDataSource(sharedAs<TableViewDataSource>());
    cell.upgradeHistory->setDelegate(sharedAs<TableViewDelegate>());
    cell.upgradeHistory->reloadData();

    // A phone number stands for a profile that has arrived. Until there is one, the cover and the
    // indicator are left as they are.
    if (!phone.empty()) {
        cell.blurProfile->setHidden(true);
        cell.indicatorProfile->setHidden(true);
    }
}

void MainProfileViewController::fillEditPage(ProfileCollectionViewCell& cell) {
    for (const auto& button :
         {cell.editBtnChangeTRC, cell.editchangeSecurityPin, cell.editBtnChangeERC,
          cell.editSaveApp, cell.editSavePersonal, cell.editBtnChangeEmail})
        button->layer()->setCornerRadius(5);
    // These fields are set from the saved values on each fill, so a reload replaces what was typed
    // in them and not yet saved.
    cell.editPhoneNumber->setText(phone);
    cell.editName->setText(StoredSettings::read(StoredSettings::userName));
    cell.editSegmentLoginType->setSelectedSegmentIndex(
        loginTypeSegment(StoredSettings::read(StoredSettings::loginType)));
    cell.editLoginPin->setText(StoredSettings::read(StoredSettings::loginPin));

    using Screen = MainProfileViewController;
    auto self = sharedAs<Screen>();
    attachProfileActionOnce(*cell.editSavePersonal, self, "editSavePersonalPressed",
                            &Screen::editSavePersonalPressed);
    attachProfileActionOnce(*cell.editSaveApp, self, "editSaveAppPressed",
                            &Screen::editSaveAppPressed);
    attachProfileActionOnce(*cell.editBtnChangeTRC, self, "editBtnChangeTRCPressed",
                            &Screen::editBtnChangeTRCPressed);
    attachProfileActionOnce(*cell.editBtnChangeERC, self, "editBtnChangeERCPressed",
                            &Screen::editBtnChangeERCPressed);
    // In the activation step the button already runs that step; a refill keeps it so.
    attachProfileActionOnce(*cell.editBtnChangeEmail, self, "editBtnChangeEmailPressed",
                            &Screen::editBtnChangeEmailPressed);
    attachProfileActionOnce(*cell.editchangeSecurityPin, self, "editchangeSecurityPinPressed",
                            &Screen::editchangeSecurityPinPressed);

    // The cover of an edit still out stays until its reply.
    if (!anyEditOut()) {
        cell.indicatorEdit->setHidden(true);
        cell.blurEdit->setHidden(true);
    }
}

void MainProfileViewController::fillPlanPage(ProfileCollectionViewCell& cell) {
    const std::shared_ptr<Button> buttons[] = {cell.btnOne, cell.btnTwo, cell.btnThree};
    for (const auto& button : buttons) button->layer()->setCornerRadius(5);
    cell.labelDone->setHidden(true);
    for (std::size_t n = 0; n < 3; ++n) {
        // With two titles in btnArray the first two buttons show them and the third is hidden;
        // with none, all three are hidden and labelDone takes their place.
        if (n < btnArray.size()) {
            buttons[n]->setHidden(false);
            buttons[n]->setTitle(btnArray[n]);
        } else {
            buttons[n]->setHidden(true);
        }
    }
    if (btnArray.empty()) cell.labelDone->setHidden(false);

    auto self = sharedAs<MainProfileViewController>();
    for (std::size_t n = 0; n < 3; ++n) {
        // The tag is the button's index in btnArray, which planBtnClick reads back.
        buttons[n]->setTag(static_cast<std::int64_t>(n));
        attachProfileActionOnce(*buttons[n], self, "planBtnClick",
                                &MainProfileViewController::planBtnClick);
    }
}

void MainProfileViewController::planBtnClick(Button& sender) {
    const auto index = sender.tag();
    // The tag was set at the last fill and btnArray may have been replaced since; an index that no
    // longer fits does nothing.
    if (index < 0 || index >= static_cast<std::int64_t>(btnArray.size())) return;
    const std::string& title = btnArray[static_cast<std::size_t>(index)];
    for (const ProfilePlanAction& action : kProfilePlanActions) {
        // Compares the text, as the title is a std::string. The row found names the storyboard
        // screen to open.
        if (title != action.title) continue;
        present(Storyboard::instantiate("MainPageStoryboard", action.identifier), true);
        return;
    }
}

int MainProfileViewController::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(update_history_table.size());
}

std::shared_ptr<TableViewCell> MainProfileViewController::cellForRowAt(TableView& tableView,
                                                                       const IndexPath& indexPath) {
    auto cell = tableView.dequeue<UpgardeHistoryTableViewCell>("upgradeHistoryCell", indexPath);
    cell->mainViewTableView->layer()->setCornerRadius(5);
    // Checked access: a row beyond the history throws instead of reading past its end.
    const Row& entry = update_history_table.at(static_cast<std::size_t>(indexPath.row));
    // A value the entry lacks leaves its button without a title.
    auto titled = [&entry](Button& button, const char* key) {
        auto it = entry.find(key);
        button.setTitle(it == entry.end() ? std::nullopt : std::optional(it->second));
    };
    titled(*cell->btnDetail1Upgrade, "amount");
    titled(*cell->btnDetail2Upgrade, "date");
    cell->btnTitle2Upgrade->setTitle("Date");
    cell->btnTitle1Upgarde->setTitle("Amount");

    auto self = sharedAs<MainProfileViewController>();
    // These six buttons open the same popup, so a tap on any of them gives the entry's details.
    for (const auto& button :
         {cell->btnmoreIconUpgrade, cell->purpleIconUpgrade, cell->btnDetail2Upgrade,
          cell->btnDetail1Upgrade, cell->btnTitle2Upgrade, cell->btnTitle1Upgarde}) {
        // Set on each fill, because a reused cell still carries the row it showed before.
        button->setTag(indexPath.row);
        attachProfileActionOnce(*button, self, "pressed", &MainProfileViewController::pressed);
    }
    return cell;
}

void MainProfileViewController::pressed(Button& sender) {
    const auto index = sender.tag();
    // The history may have been replaced by a newer reply since the row was filled, so the index
    // is checked against the present one.
    if (index < 0 || index >= static_cast<std::int64_t>(update_history_table.size())) return;
    const Row& entry = update_history_table[static_cast<std::size_t>(index)];
    presentDetailPopup(*this, "Upgrade history",
                       {{"Amount", rowValue(entry, "amount")},
                        {"Date", rowValue(entry, "date")},
                        {"Reason", rowValue(entry, "reason")},
                        {"Detail", rowValue(entry, "detail")}});
}

// ---------------------------------------------------------------------------
// Profile

void MainProfileViewController::btnExitClick(View&) {
    // Cleared before the restart, so whatever the restart runs reads an empty user ID.
    StoredSettings::write("", StoredSettings::userId);
    restartSession(*this);
}

void MainProfileViewController::sendProfile() {
    // Not marked as out, so quick page changes can have several profile requests under way; each
    // accepted reply replaces the fields.
    ProfileApi().request(ProfileSend(StoredSettings::read(StoredSettings::userId)),
                         sharedAs<MainProfileViewController>());
}

void MainProfileViewController::deliverProfileReply(ProfileReceived reply) {
    // The sync hand-over keeps the delivering queue waiting until the handler is done; the other
    // deliver methods here do the same.
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainProfileViewController>(),
                       &MainProfileViewController::handleProfileReply, std::move(reply));
}

void MainProfileViewController::handleProfileReply(const ProfileReceived& reply) {
    // A reply that is not accepted leaves the fields, the shared lists and the pages as they were.
    if (!accepted(reply, kProfileTag)) return;
    phone = reply.phone;
    mail = reply.mail;
    // The plan screens send this address with their request for the payment information.
    SaveData::userMail = reply.mail;
    wallet_erc20 = reply.wallet_erc20;
    wallet_trc20 = reply.wallet_trc20;
    introducer_name = reply.introducer_name;
    introducer_id = reply.introducer_id;
    cost = reply.cost;
    binary_plan = reply.binary_plan;
    left_plan = reply.left_plan;
    right_plan = reply.right_plan;
    update_history_table = reply.update_history_table;

    // The plan screens refer to these lists and copy their options when they load. A screen
    // already loaded keeps the options it copied; one opened later gets the new ones.
    SaveData::normalPlanSpin = reply.normal_plan_spin;
    SaveData::binaryPlanSpin = reply.binary_plan_spin;
    SaveData::leftPlanSpin = reply.left_plan_spin;
    SaveData::rightPlanSpin = reply.right_plan_spin;
    SaveData::binaryUserList = reply.binary_user_list;
    SaveData::leftUserList = reply.left_user_list;
    SaveData::rightUserList = reply.right_user_list;

    // Emptied first, or the titles would pile up with each reply.
    btnArray.clear();
    // The member pointer picks the reply's flag for the action, and only the text "1" allows it.
    // With allow_set_binary and allow_upgrade_left at "1", the array holds "Set Binary Plan" and
    // then "Upgrade Binary Plan For Left Hand".
    for (const ProfilePlanAction& action : kProfilePlanActions)
        if (reply.*action.flag == "1") btnArray.emplace_back(action.title);

    // Only plan "1" is the normal type; any other text, an empty one too, is stored as binary. It
    // must be written before the reload, because fillProfilePage reads it.
    StoredSettings::write(
        reply.plan == "1" ? Preferences::userTypeNormal : Preferences::userTypeBinary,
        StoredSettings::userType);
    collectionView->reloadData();
}

// ---------------------------------------------------------------------------
// Edits

std::shared_ptr<ProfileCollectionViewCell> MainProfileViewController::editCell() const {
    // Unset until the edit page has been filled for the first time.
    if (!indexPath1) return nullptr;
    // Null when the collection view has no cell at that path or the cell is of another class. The
    // identifier is tested as well, because all three pages use the same cell class.
    auto cell = std::dynamic_pointer_cast<ProfileCollectionViewCell>(
        collectionView->cellForItemAt(*indexPath1));
    if (!cell || cell->reuseIdentifier() != "cellProfileEdit") return nullptr;
    return cell;
}

void MainProfileViewController::showEditBusy(ProfileCollectionViewCell& cell, Button& button) {
    cell.indicatorEdit->setHidden(false);
    cell.blurEdit->setHidden(false);
    // The busy text goes to the label itself, and endEditBusy writes the closing title the same
    // way.
    button.titleLabel()->setText("Loading ...");
}

// The title is the caller's choice, since the email button ends in one of two steps.
void MainProfileViewController::endEditBusy(ProfileCollectionViewCell& cell, Button& button,
                                            const std::string& title) {
    button.titleLabel()->setText(title);
    cell.indicatorEdit->setHidden(true);
    cell.blurEdit->setHidden(true);
}

bool MainProfileViewController::anyEditOut() const {
    for (const RequestTag edit : kProfileEditTags)
        if (actionIsOut(edit)) return true;
    return false;
}

std::shared_ptr<ProfileCollectionViewCell> MainProfileViewController::editCellFor(
    RequestTag tag) const {
    // One request of an edit at a time: a tap while it is out (or renewing its token) sends
    // nothing.
    if (actionIsOut(tag)) return nullptr;
    return editCell();
}

void MainProfileViewController::sendEdit(RequestTag tag, SentEdit edit) {
    // The button is held as a member pointer and applied to the edit's own cell, so one record
    // serves any of the edits.
    showEditBusy(*edit.cell, *(*edit.cell.*edit.button));
    // Marked before posting, so that editCellFor turns away a second tap from here on.
    actionSent(tag);
    // Posted before the record is moved into the map, as edit may not be used after the move. The
    // map holds one record for each tag, and a later send replaces the earlier one.
    edit.post(edit.cell);
    sentEdits_[tag.str()] = std::move(edit);
}

void MainProfileViewController::editSavePersonalPressed(Button&) {
    sendProfileInformation();
}

void MainProfileViewController::sendProfileInformation() {
    // Taken before the checks, so a tap while the request is out shows no toast about the fields.
    auto cell = editCellFor(kProfileInfoTag);
    if (!cell) return;
    if (cell->editName->text().empty()) {
        showToast("Full name can not be empty!");
        return;
    }
    if (cell->editPhoneNumber->text().empty()) {
        showToast("Phone number can not be empty!");
        return;
    }
    // The texts are copied into the closure, so a repeat from the record sends the same values.
    // The user ID is read when the request is posted. The new password is not checked and may go
    // out empty.
    sendEdit(kProfileInfoTag,
             {cell, &ProfileCollectionViewCell::editSavePersonal,
              [this, name = cell->editName->text(), phone = cell->editPhoneNumber->text(),
               pass = cell->editNewPassword->text()](const auto& editCell) {
                  ProfileInformationApi().request(
                      ProfileInformationSend(StoredSettings::read(StoredSettings::userId), name,
                                             phone, pass),
                      editCell, sharedAs<MainProfileViewController>());
              }});
}

void MainProfileViewController::deliverProfileInformationReply(ProfileInformationReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainProfileViewController>(),
                       &MainProfileViewController::handleProfileInformationReply, std::move(reply));
}

void MainProfileViewController::handleProfileInformationReply(
    const ProfileInformationReceived& reply) {
    // The request carries its cell along, so the reply works on the page it was sent from even if
    // another cell has taken its place since.
    auto& cell = *reply.cell;
    // Comes before the test, so a refused edit also gets its button and page back.
    endEditBusy(cell, *cell.editSavePersonal, "Save");
    if (!accepted(reply, kProfileInfoTag)) return;
    // Cleared only on success; after a refusal the typed values stay for another try.
    cell.editNewPassword->setText("");
    showToast("Your changes has been saved successfully");
    // What the service got, not what may have been typed since.
    phone = reply.sentPhone;
    // Both the header and the edit page read the name from here, so the next fill shows the new
    // one.
    StoredSettings::write(reply.sentName, StoredSettings::userName);
    labelName->setText(reply.sentName);
}

void MainProfileViewController::editBtnChangeEmailPressed(Button&) {
    sendProfileMail();
}

void MainProfileViewController::sendProfileMail() {
    auto cell = editCellFor(kEmailChangeTag);
    if (!cell) return;
    // These refer to the texts in the fields; the closure below captures them by copy, so clearing
    // the fields later does not change the request.
    const std::string& address = cell->editNewEmail->text();
    const std::string& pin = cell->editSecurityPinEmail->text();
    if (address.empty()) {
        showToast("Email address can not be empty!");
        return;
    }
    if (!isEmailAddress(address)) {
        showToast("Email address is invalid!");
        return;
    }
    // Tested before the format, so an empty PIN gets its own toast and not the one about six
    // digits.
    if (pin.empty()) {
        showToast("Security Pin can not be empty!");
        return;
    }
    if (!isProfilePin(pin)) {
        showToast("Security Pin should be 6 digit number!");
        return;
    }
    sendEdit(kEmailChangeTag,
             {cell, &ProfileCollectionViewCell::editBtnChangeEmail,
              [this, address, pin](const auto& editCell) {
                  ProfileMailApi().request(
                      ProfileMailSend(StoredSettings::read(StoredSettings::userId), address, pin),
                      editCell, sharedAs<MainProfileViewController>());
              }});
}

void MainProfileViewController::deliverProfileMailReply(ProfileMailReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainProfileViewController>(),
                       &MainProfileViewController::handleProfileMailReply, std::move(reply));
}

void MainProfileViewController::handleProfileMailReply(const ProfileMailReceived& reply) {
    auto& cell = *reply.cell;
    // The title follows the step the button will run next: "Activate" after success, "Change" when
    // the address must be tried again.
    endEditBusy(cell, *cell.editBtnChangeEmail, reply.ok == "true" ? "Activate" : "Change");
    if (!accepted(reply, kEmailChangeTag)) return;
    // The address the service mailed the code to, not what may have been typed since.
    newEmail = reply.sentMail;
    cell.newEmailTitle->setHidden(true);
    cell.editNewEmail->setHidden(true);
    cell.editNewEmail->setText("");
    // The same field takes the activation code in the next step, so the PIN must not be left in
    // it.
    cell.editSecurityPinEmail->setText("");
    cell.securityPinTitle->setText("Activation code");
    // From now on the button runs the activation step, and only it.
    using Screen = MainProfileViewController;
    auto self = sharedAs<Screen>();
    // The change step has to go first, or one tap would run both steps.
    cell.editBtnChangeEmail->removeTarget(self);
    cell.editBtnChangeEmail->addTarget(self, "editBtnChangeActivationEmail",
                                       &Screen::editBtnChangeActivationEmail,
                                       ControlEvent::touchUpInside);
    showToast("Activation code has been send to your email!");
}

void MainProfileViewController::editBtnChangeActivationEmail() {
    sendProfileMailActivation();
}

void MainProfileViewController::sendProfileMailActivation() {
    auto cell = editCellFor(kEmailActivationTag);
    if (!cell) return;
    // Read from the field that held the security PIN in the change step, now titled "Activation
    // code".
    const std::string& code = cell->editSecurityPinEmail->text();
    if (code.empty()) {
        showToast("Security Pin can not be empty!");
        return;
    }
    if (!Functions::isNumber(code)) {
        showToast("Security Pin should be 6 digit number!");
        return;
    }
    // Uses the same button as the change step under a tag of its own, so each step is tracked and
    // repeated apart. The address is the one kept from the change reply, as the field for it is
    // hidden and empty by now.
    sendEdit(kEmailActivationTag,
             {cell, &ProfileCollectionViewCell::editBtnChangeEmail,
              [this, mail = newEmail, code](const auto& editCell) {
                  ProfileMailActivationApi().request(
                      ProfileMailActivationSend(StoredSettings::read(StoredSettings::userId), mail,
                                                code),
                      editCell, sharedAs<MainProfileViewController>());
              }});
}

void MainProfileViewController::deliverProfileMailActivationReply(
    ProfileMailActivationReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainProfileViewController>(),
                       &MainProfileViewController::handleProfileMailActivationReply,
                       std::move(reply));
}

void MainProfileViewController::handleProfileMailActivationReply(
    const ProfileMailActivationReceived& reply) {
    auto& cell = *reply.cell;
    // The reverse of the change step: success leads back to "Change", while a refusal stays at
    // "Activate" for another code.
    endEditBusy(cell, *cell.editBtnChangeEmail, reply.ok == "true" ? "Change" : "Activate");
    if (!accepted(reply, kEmailActivationTag)) return;
    // Shows again what the change reply had hidden, and gives the shared field its PIN title back.
    cell.newEmailTitle->setHidden(false);
    cell.editNewEmail->setHidden(false);
    cell.changeEmailTitle->setText("Change E-mail");
    cell.securityPinTitle->setText("Security pin");
    cell.editSecurityPinEmail->setText("");
    // Back to the change step.
    using Screen = MainProfileViewController;
    auto self = sharedAs<Screen>();
    // Takes the activation step off the button before the change step returns, so that a tap runs
    // one step.
    cell.editBtnChangeEmail->removeTarget(self);
    cell.editBtnChangeEmail->addTarget(self, "editBtnChangeEmailPressed",
                                       &Screen::editBtnChangeEmailPressed,
                                       ControlEvent::touchUpInside);
    showToast("Your email has been successfully changed!");
}

void MainProfileViewController::editSaveAppPressed(Button&) {
    saveLoginSettings();
}

void MainProfileViewController::saveLoginSettings() {
    // Nothing is sent from here, so the cell is fetched without the check for a request under way.
    auto cell = editCell();
    if (!cell) return;
    const int choice = cell->editSegmentLoginType->selectedSegmentIndex();
    const std::string& pin = cell->editLoginPin->text();
    // A lock that ends in the PIN lock needs a PIN; a PIN typed is checked in any case.
    if (choice > 1 || !pin.empty()) {
        // Choice 2 with no PIN stops here, and choice 0 with "123" stops at the length. Choice 0
        // or 1 with no PIN skips both checks and saves an empty PIN.
        if (pin.empty()) {
            showToast("Login Pin can not be empty!");
            return;
        }
        if (!isProfilePin(pin)) {
            showToast("Login Pin should be 6 digit number!");
            return;
        }
    }
    // The lock and its PIN go to the disk as one, and the toast waits for it: a lock shown as
    // saved is the one the next start finds. One not kept leaves the earlier pair as it was.
    if (!StoredSettings::save({{StoredSettings::loginType, std::to_string(choice)},
                               {StoredSettings::loginPin, pin}})) {
        // The fields are left as typed, so the member can try again.
        showToast(kLockNotSavedMessage);
        return;
    }
    showToast("Your changes have been saved successfully");
}

void MainProfileViewController::editBtnChangeERCPressed(Button&) {
    sendProfileErc20();
}

void MainProfileViewController::editBtnChangeTRCPressed(Button&) {
    sendProfileTrc20();
}

void MainProfileViewController::sendProfileErc20() {
    sendWalletChange(true);
}

void MainProfileViewController::sendProfileTrc20() {
    sendWalletChange(false);
}

// One body for both wallets: the flag picks the tag, the fields, the button and the operation.
// These must stay matched, because the reply handler clears the fields and frees the button of its
// own wallet.
void MainProfileViewController::sendWalletChange(bool erc20) {
    auto cell = editCellFor(erc20 ? kWalletErcTag : kWalletTrcTag);
    if (!cell) return;
    auto& address = erc20 ? *cell->editNewWalletAddress : *cell->editNewWalletAddressTRC;
    auto& pin = erc20 ? *cell->editSecurityPinChangeWallet : *cell->editSecurityPinChangeWalletTRC;
    if (address.text().empty()) {
        showToast("Wallet address can not be empty!");
        return;
    }
    if (pin.text().empty()) {
        showToast("Security Pin can not be empty!");
        return;
    }
    if (!isProfilePin(pin.text())) {
        showToast("Security Pin should be 6 digit number!");
        return;
    }
    // The flag and both texts are captured by value, so a repeat goes to the same wallet with the
    // same address and PIN.
    sendEdit(erc20 ? kWalletErcTag : kWalletTrcTag,
             {cell,
              erc20 ? &ProfileCollectionViewCell::editBtnChangeERC
                    : &ProfileCollectionViewCell::editBtnChangeTRC,
              [this, erc20, address = address.text(), pin = pin.text()](const auto& editCell) {
                  const std::string id = StoredSettings::read(StoredSettings::userId);
                  auto self = sharedAs<MainProfileViewController>();
                  if (erc20)
                      ProfileErc20Api().request(ProfileErc20Send(id, address, pin), editCell, self);
                  else
                      ProfileTrc20Api().request(ProfileTrc20Send(id, address, pin), editCell, self);
              }});
}

void MainProfileViewController::deliverProfileErc20Reply(ProfileErc20Received reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainProfileViewController>(),
                       &MainProfileViewController::handleProfileErc20Reply, std::move(reply));
}

void MainProfileViewController::handleProfileErc20Reply(const ProfileErc20Received& reply) {
    auto& cell = *reply.cell;
    // Names the ERC fields of the cell that sent the request; the common steps follow in
    // handleWalletReply.
    handleWalletReply(reply, *cell.editBtnChangeERC, *cell.editNewWalletAddress,
                      *cell.editSecurityPinChangeWallet, kWalletErcTag);
}

void MainProfileViewController::deliverProfileTrc20Reply(ProfileTrc20Received reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainProfileViewController>(),
                       &MainProfileViewController::handleProfileTrc20Reply, std::move(reply));
}

void MainProfileViewController::handleProfileTrc20Reply(const ProfileTrc20Received& reply) {
    auto& cell = *reply.cell;
    handleWalletReply(reply, *cell.editBtnChangeTRC, *cell.editNewWalletAddressTRC,
                      *cell.editSecurityPinChangeWalletTRC, kWalletTrcTag);
}

void MainProfileViewController::handleWalletReply(const ProfileEditReceived& reply, Button& button,
                                                  TextField& address, TextField& pin,
                                                  RequestTag tag) {
    // Runs for a refused change too; the address and PIN below are cleared only when the change
    // was accepted.
    endEditBusy(*reply.cell, button, "Change");
    if (!accepted(reply, tag)) return;
    address.setText("");
    pin.setText("");
    showToast("Your wallet address has been successfully changed!");
}

void MainProfileViewController::editchangeSecurityPinPressed(Button&) {
    sendProfilePin();
}

void MainProfileViewController::sendProfilePin() {
    auto cell = editCellFor(kChangePinTag);
    if (!cell) return;
    // Only emptiness is checked here; the text goes to the service as typed.
    if (cell->editCurrentSecurityCode->text().empty()) {
        showToast("Password can not be empty!");
        return;
    }
    sendEdit(kChangePinTag,
             {cell, &ProfileCollectionViewCell::editchangeSecurityPin,
              [this, pin = cell->editCurrentSecurityCode->text()](const auto& editCell) {
                  ProfilePinApi().request(
                      ProfilePinSend(StoredSettings::read(StoredSettings::userId), pin), editCell,
                      sharedAs<MainProfileViewController>());
              }});
}

void MainProfileViewController::deliverProfilePinReply(ProfilePinReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainProfileViewController>(),
                       &MainProfileViewController::handleProfilePinReply, std::move(reply));
}

void MainProfileViewController::handleProfilePinReply(const ProfilePinReceived& reply) {
    auto& cell = *reply.cell;
    endEditBusy(cell, *cell.editchangeSecurityPin, "Change");
    if (!accepted(reply, kChangePinTag)) return;
    // The code used is cleared on success only, so a refused one can be corrected.
    cell.editCurrentSecurityCode->setText("");
    showToast("New Security pin has been send to your email!");
}

// ---------------------------------------------------------------------------
// Ladder and toast

bool MainProfileViewController::repeatAction(const std::string& tag) {
    using Screen = MainProfileViewController;
    // Pairs each tag with the method that sends it. The wallets need their two thin methods
    // because the table holds methods without parameters. A new edit needs a row here and its tag
    // in kProfileEditTags.
    static const std::pair<RequestTag, void (Screen::*)()> kRepeats[] = {
        {kProfileTag, &Screen::sendProfile},
        {kProfileInfoTag, &Screen::sendProfileInformation},
        {kEmailChangeTag, &Screen::sendProfileMail},
        {kEmailActivationTag, &Screen::sendProfileMailActivation},
        {kWalletErcTag, &Screen::sendProfileErc20},
        {kWalletTrcTag, &Screen::sendProfileTrc20},
        {kChangePinTag, &Screen::sendProfilePin},
    };
    for (const auto& [name, send] : kRepeats) {
        // A tag that matches no row leaves the loop and returns false.
        if (tag != name) continue;
        // An edit whose page has gone out of view goes again with the values it sent.
        if (send != &Screen::sendProfile && !editCell()) {
            auto sent = sentEdits_.find(tag);
            // Nothing was recorded for this edit, so there are no values to send and the caller
            // learns that no repeat took place.
            if (sent == sentEdits_.end()) return false;
            // The record is passed by value, so sendEdit works on a copy while it replaces the
            // map's entry under the same tag. The field checks are not run again, as these values
            // passed them before the first send.
            sendEdit(name, sent->second);
            return true;
        }
        (this->*send)();
        // With the page in view the edit starts from its fields again, checks included. True then
        // means the tag was found, even if a check stopped the request.
        return true;
    }
    return false;
}

void MainProfileViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::standard);
}
