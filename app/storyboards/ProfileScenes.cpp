/*
 * Builds the profile tab: a header, a bar of page buttons and a horizontal collection view whose
 * cells are whole pages. The profile, edit and plan pages share one cell class, and each factory
 * fills only the outlets its page uses, so code that handles a cell must know which page it is.
 * buildMainProfile registers the factories and makes the controller the data source. Handlers are
 * attached here only to the exit and page bar buttons; the controls inside the pages get none.
 */
#include <memory>
#include <string>

#include "app/profile/MainProfileViewController.h"
#include "app/profile/ProfileCollectionViewCell.h"
#include "app/profile/UpgardeHistoryTableViewCell.h"
#include "app/storyboards/AccountScenes.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// The tab's area below the header and the page bar: one page at a time.
constexpr Rect kProfilePagesFrame{0, 112, 375, 506};

const Color kProfileHeading = Color::darkGray();

// A heading without an outlet.
void profileHeading(View& parent, Rect frame, const std::string& text) {
    // The empty identifier marks a label that nothing looks up; the returned view is used only to
    // set its colour.
    scene::label(parent, "", frame, text, 13)->setTextColor(kProfileHeading);
}

// A page's busy cover: the blur over the whole page and its indicator in the middle.
void profileBusyViews(View& page, const std::string& blurId, const std::string& indicatorId,
                      std::shared_ptr<BlurView>& blur,
                      std::shared_ptr<ActivityIndicator>& indicator) {
    // Taken from the pages frame so the cover follows a change of page size. For 375 by 506 the
    // 40-wide indicator starts at x 167.5 and y 233. Callers add these views last, which places
    // them above the page's other content.
    const Size size = kProfilePagesFrame.size;
    blur = scene::add<BlurView>(page, blurId, {0, 0, size.width, size.height});
    indicator = scene::add<ActivityIndicator>(page, indicatorId,
                                              {size.width / 2 - 20, size.height / 2 - 20, 40, 40});
    indicator->setStyle(ActivityIndicatorStyle::whiteLarge);
    indicator->startAnimating();
}

// Factory for one row of the upgrade history, laid out as an amount line over a date line. The
// captions and values are buttons, and the two value buttons start without a title.
std::shared_ptr<UpgardeHistoryTableViewCell> makeUpgradeHistoryCell() {
    auto cell = std::make_shared<UpgardeHistoryTableViewCell>();
    View& content = *cell->contentView();
    // At 74 high it leaves 6 of the table's row height of 80 free, which shows as a gap between
    // the tinted boxes.
    cell->mainViewTableView = scene::add<View>(content, "mainViewTableView", {0, 0, 355, 74});
    cell->mainViewTableView->setBackgroundColor(Color::fromRgb(240, 236, 250));
    View& box = *cell->mainViewTableView;
    // Created with an empty frame and hidden, so the outlet is set but nothing is seen of it.
    cell->tableViewProfileProfile =
        scene::add<TableView>(box, "tableViewProfileProfile", {0, 0, 0, 0});
    cell->tableViewProfileProfile->setHidden(true);
    cell->btnTitle1Upgarde = scene::button(box, "btnTitle1Upgarde", {10, 4, 80, 30}, "Amount");
    cell->btnDetail1Upgrade = scene::button(box, "btnDetail1Upgrade", {95, 4, 200, 30}, "");
    cell->purpleIconUpgrade = scene::button(box, "purpleIconUpgrade", {305, 4, 40, 30}, "");
    // Images are set on buttons with an empty title, so only the icon is displayed.
    cell->purpleIconUpgrade->setImage(Image::named("purpleIcon"));
    cell->btnTitle2Upgrade = scene::button(box, "btnTitle2Upgrade", {10, 40, 80, 30}, "Date");
    cell->btnDetail2Upgrade = scene::button(box, "btnDetail2Upgrade", {95, 40, 200, 30}, "");
    cell->btnmoreIconUpgrade = scene::button(box, "btnmoreIconUpgrade", {305, 40, 40, 30}, "");
    cell->btnmoreIconUpgrade->setImage(Image::named("moreIcon"));
    return cell;
}

// Factory for the read-only profile page. It creates empty value labels beside fixed headings, the
// plan boxes and the history table, then covers the page.
std::shared_ptr<ProfileCollectionViewCell> makeProfilePage() {
    auto cell = std::make_shared<ProfileCollectionViewCell>();
    View& page = *cell->contentView();
    struct Line {
        const char* heading;
        // Points at the cell's outlet, so the loop can store each label it makes straight into the
        // cell.
        std::shared_ptr<Label>* value;
        const char* identifier;
    };
    const Line lines[] = {{"Phone", &cell->phoneNumber, "phoneNumber"},
                          {"E-mail", &cell->email, "email"},
                          {"ERC20 wallet", &cell->walletERC20, "walletERC20"},
                          {"TRC20 wallet", &cell->walletTRC20, "walletTRC20"},
                          {"Introducer", &cell->introducerName, "introducerName"},
                          {"Introducer ID", &cell->introducerID, "introducerID"}};
    // Lines advance by 25 with a label height of 22. The six of them start at 6, 31, 56, 81, 106
    // and 131, so the last ends at 153 and clears the plan title at 160. A seventh line would
    // overlap it.
    double y = 6;
    for (const Line& line : lines) {
        profileHeading(page, {15, y, 105, 22}, line.heading);
        *line.value = scene::label(page, line.identifier, {125, y, 235, 22}, "", 13);
        y += 25;
    }
    // Kept as an outlet, unlike the headings above, so the caption itself can be changed later.
    cell->planTitle = scene::label(page, "planTitle", {15, 160, 105, 22}, "Binary Plan", 13);
    cell->planText = scene::label(page, "planText", {125, 160, 235, 22}, "", 13);
    // The two hand boxes mirror each other: 15 to 183 and 192 to 360, with 9 between them and 15
    // left at the right edge. Their headings and values use coordinates inside the box.
    cell->leftHandPlanView = scene::add<View>(page, "leftHandPlanView", {15, 188, 168, 44});
    profileHeading(*cell->leftHandPlanView, {6, 2, 156, 18}, "Left hand");
    cell->leftHandPlan =
        scene::label(*cell->leftHandPlanView, "leftHandPlan", {6, 22, 156, 20}, "", 13);
    cell->rightHandPlanView = scene::add<View>(page, "rightHandPlanView", {192, 188, 168, 44});
    profileHeading(*cell->rightHandPlanView, {6, 2, 156, 18}, "Right hand");
    cell->rightHandPlan =
        scene::label(*cell->rightHandPlanView, "rightHandPlan", {6, 22, 156, 20}, "", 13);
    profileHeading(page, {15, 240, 345, 20}, "Upgrade history");
    // Ends at 502, just inside the page height of 506, and shows three full rows of 80 in its 240.
    cell->upgradeHistory = scene::add<TableView>(page, "upgradeHistory", {10, 262, 355, 240});
    cell->upgradeHistory->setRowHeight(80);
    // Rows are made by the factory above; the identifier is the one a row has to be requested
    // with.
    cell->upgradeHistory->registerCell("upgradeHistoryCell", makeUpgradeHistoryCell);
    // Shown until a profile with a phone number has arrived.
    profileBusyViews(page, "blurProfile", "indicatorProfile", cell->blurProfile,
                     cell->indicatorProfile);
    return cell;
}

// Factory for the edit page, stacked in groups: personal data, e-mail, two wallets, start-up lock
// and security pin. The vertical positions are fixed, so making one group taller means moving the
// groups after it.
std::shared_ptr<ProfileCollectionViewCell> makeEditPage() {
    auto cell = std::make_shared<ProfileCollectionViewCell>();
    View& page = *cell->contentView();
    using account_scene::field;
    profileHeading(page, {10, 4, 355, 18}, "Personal information");
    cell->editName = field(page, "editName", {10, 24, 172, 30}, "Full name");
    cell->editPhoneNumber = field(page, "editPhoneNumber", {193, 24, 172, 30}, "Phone number");
    cell->editPhoneNumber->setKeyboardType(KeyboardType::phonePad);
    cell->editNewPassword = field(page, "editNewPassword", {10, 58, 172, 30}, "New password", true);
    cell->editSavePersonal = scene::button(page, "editSavePersonal", {193, 58, 172, 30}, "Save");

    // These titles are outlets rather than plain headings, so they can be changed together with
    // the e-mail fields they describe.
    cell->changeEmailTitle =
        scene::label(page, "changeEmailTitle", {10, 94, 355, 18}, "Change E-mail", 13);
    cell->newEmailTitle = scene::label(page, "newEmailTitle", {10, 114, 172, 18}, "New e-mail", 13);
    cell->securityPinTitle =
        scene::label(page, "securityPinTitle", {193, 114, 172, 18}, "Security pin", 13);
    cell->editNewEmail = field(page, "editNewEmail", {10, 134, 172, 30}, "New e-mail");
    cell->editNewEmail->setKeyboardType(KeyboardType::emailAddress);
    cell->editSecurityPinEmail =
        field(page, "editSecurityPinEmail", {193, 134, 110, 30}, "Pin or code", true);
    cell->editSecurityPinEmail->setKeyboardType(KeyboardType::numberPad);
    cell->editBtnChangeEmail =
        scene::button(page, "editBtnChangeEmail", {308, 134, 57, 30}, "Change");

    // One wallet block: a heading at y and, 20 below, an address field, a pin field and a change
    // button. The pointers name the outlets that receive the three controls.
    struct WalletGroup {
        const char* heading;
        double y;
        const char* address;
        const char* pin;
        const char* button;
        std::shared_ptr<TextField>* addressField;
        std::shared_ptr<TextField>* pinField;
        std::shared_ptr<Button>* changeButton;
    };
    // Blocks are 56 apart and 50 high. The first spans 170 to 220 and the second 226 to 276, which
    // leaves 6 before the heading at 282.
    const WalletGroup wallets[] = {
        {"ERC20 wallet address", 170, "editNewWalletAddress", "editSecurityPinChangeWallet",
         "editBtnChangeERC", &cell->editNewWalletAddress, &cell->editSecurityPinChangeWallet,
         &cell->editBtnChangeERC},
        {"TRC20 wallet address", 226, "editNewWalletAddressTRC", "editSecurityPinChangeWalletTRC",
         "editBtnChangeTRC", &cell->editNewWalletAddressTRC, &cell->editSecurityPinChangeWalletTRC,
         &cell->editBtnChangeTRC}};
    for (const WalletGroup& wallet : wallets) {
        profileHeading(page, {10, wallet.y, 355, 18}, wallet.heading);
        *wallet.addressField =
            field(page, wallet.address, {10, wallet.y + 20, 172, 30}, "New address");
        *wallet.pinField =
            field(page, wallet.pin, {193, wallet.y + 20, 110, 30}, "Security pin", true);
        (*wallet.pinField)->setKeyboardType(KeyboardType::numberPad);
        *wallet.changeButton =
            scene::button(page, wallet.button, {308, wallet.y + 20, 57, 30}, "Change");
    }

    profileHeading(page, {10, 282, 355, 18}, "Start-up lock");
    cell->editSegmentLoginType =
        scene::add<SegmentedControl>(page, "editSegmentLoginType", {10, 302, 355, 30});
    const char* locks[] = {"None", "Password", "PIN", "Fingerprint"};
    // The index is both the position and the meaning of the choice: 0 for no lock, 1 password, 2
    // PIN, 3 fingerprint. Reordering the titles would change what a selected index stands for.
    for (int n = 0; n < 4; ++n) cell->editSegmentLoginType->insertSegment(locks[n], n);
    // Selected only after the segments exist; the page opens on None until another choice is set.
    cell->editSegmentLoginType->setSelectedSegmentIndex(0);
    cell->editLoginPin = field(page, "editLoginPin", {10, 338, 172, 30}, "Login pin", true);
    cell->editLoginPin->setKeyboardType(KeyboardType::numberPad);
    cell->editSaveApp = scene::button(page, "editSaveApp", {193, 338, 172, 30}, "Save");

    profileHeading(page, {10, 374, 355, 18}, "Renew security pin");
    cell->editCurrentSecurityCode =
        field(page, "editCurrentSecurityCode", {10, 394, 245, 30}, "Current security pin", true);
    cell->editchangeSecurityPin =
        scene::button(page, "editchangeSecurityPin", {260, 394, 105, 30}, "Change");

    // Comes last so the cover lies above the fields. Unlike the profile page this one starts
    // uncovered, so both views are hidden at once, though the indicator is already animating and
    // only has to be shown.
    profileBusyViews(page, "blurEdit", "indicatorEdit", cell->blurEdit, cell->indicatorEdit);
    // The blur and its indicator are separate views, so they have to be hidden and shown as a
    // pair.
    cell->blurEdit->setHidden(true);
    cell->indicatorEdit->setHidden(true);
    return cell;
}

// Factory for the plan page: a message and three action buttons that start hidden and untitled. A
// new page therefore shows just the message until buttons are given a title and revealed.
std::shared_ptr<ProfileCollectionViewCell> makePlanPage() {
    auto cell = std::make_shared<ProfileCollectionViewCell>();
    View& page = *cell->contentView();
    cell->labelDone =
        scene::label(page, "labelDone", {20, 30, 335, 30}, "No plan action is offered now.", 15);
    cell->btnOne = scene::button(page, "btnOne", {20, 80, 335, 44}, "");
    cell->btnTwo = scene::button(page, "btnTwo", {20, 134, 335, 44}, "");
    cell->btnThree = scene::button(page, "btnThree", {20, 188, 335, 44}, "");
    // The list copies the shared pointers, not the buttons, so the changes reach the same objects
    // the cell holds.
    for (const auto& button : {cell->btnOne, cell->btnTwo, cell->btnThree}) {
        button->setBackgroundColor(Color::fromRgb(153, 41, 234));
        button->setTitleColor(Color::white());
        button->setHidden(true);
    }
    return cell;
}

// Scene builder that fills the controller's outlets from the header down and sets up the paging
// collection view last.
std::shared_ptr<View> buildMainProfile(const std::shared_ptr<MainProfileViewController>& c) {
    using Screen = MainProfileViewController;
    auto root = scene::root(Color::fromRgb(245, 245, 250));
    // As high as the parts it holds: the pages start at 112 and are 506 high, which makes 618.
    c->mainView = scene::add<View>(*root, "mainView", {0, 0, 375, 618});
    View& main = *c->mainView;

    c->viewHolderTop = scene::add<View>(main, "viewHolderTop", {0, 0, 375, 64});
    c->labelName = scene::label(*c->viewHolderTop, "labelName", {15, 8, 280, 26}, "", 17);
    c->labelName->setTextColor(Color::white());
    c->labelID = scene::label(*c->viewHolderTop, "labelID", {15, 36, 280, 20}, "", 13);
    c->labelID->setTextColor(Color::white());
    // Held only by a local variable and its parent view, because the controller has no need to
    // change it after wiring.
    auto exit = scene::button(*c->viewHolderTop, "btnExitClick", {305, 16, 60, 32}, "Exit");
    exit->setTitleColor(Color::white());
    exit->addTarget(c, "btnExitClick", &Screen::btnExitClick, ControlEvent::touchUpInside);

    // Sits between the header's end at 64 and the pages' start at 112, taking 68 to 108.
    c->viewBtns = scene::add<View>(main, "viewBtns", {8, 68, 359, 40});
    c->viewBtns->setBackgroundColor(Color::fromRgb(88, 8, 251));
    // Describes one page entry, which is an icon button and a text button side by side. Each has
    // its own handler and action name, so tapping either one can be told apart.
    struct PageButtons {
        const char* title;
        const char* icon;
        const char* text;
        const char* iconAction;
        const char* textAction;
        void (Screen::*iconClick)(View&);
        void (Screen::*textClick)(View&);
        std::shared_ptr<Button>* iconButton;
        std::shared_ptr<Button>* textButton;
    };
    // Entries are in the order the bar shows them from left to right. The action names of the
    // first entry are spelled as the controller's methods are.
    const PageButtons pages[] = {
        {"Profile", "btnProfileIcon", "btnProfileText", "btnProfleIconClick", "btnProfleTextClick",
         &Screen::btnProfleIconClick, &Screen::btnProfleTextClick, &c->btnProfileIcon,
         &c->btnProfileText},
        {"Edit", "btnEditIcon", "btnEditText", "btnEditIconClick", "btnEditTextClick",
         &Screen::btnEditIconClick, &Screen::btnEditTextClick, &c->btnEditIcon, &c->btnEditText},
        {"Plan", "btnPlanIcon", "btnPlanText", "btnPlanIconClick", "btnPlanTextClick",
         &Screen::btnPlanIconClick, &Screen::btnPlanTextClick, &c->btnPlanIcon, &c->btnPlanText}};
    // Left edge of the current entry: 0, 119 and 238. An entry's text button ends at x + 114, so
    // the last one ends at 352, inside the bar's width of 359.
    double x = 0;
    for (const PageButtons& p : pages) {
        *p.iconButton = scene::button(*c->viewBtns, p.icon, {x + 6, 5, 30, 30}, "");
        (*p.iconButton)->addTarget(c, p.iconAction, p.iconClick, ControlEvent::touchUpInside);
        *p.textButton = scene::button(*c->viewBtns, p.text, {x + 38, 5, 76, 30}, p.title);
        (*p.textButton)->setTitleColor(Color::white());
        (*p.textButton)->addTarget(c, p.textAction, p.textClick, ControlEvent::touchUpInside);
        x += 119;
    }

    c->scroller = scene::add<ScrollView>(main, "scroller", kProfilePagesFrame);
    const Size pages_size = kProfilePagesFrame.size;
    // Its frame is relative to the scroller, hence the origin 0, 0 with the same size.
    c->collectionView = scene::add<CollectionView>(*c->scroller, "collectionView",
                                                   {0, 0, pages_size.width, pages_size.height});
    // The layout belongs to the collection view; keeping it in an outlet lets the controller
    // adjust it later.
    c->collectionFlow = c->collectionView->collectionViewLayout();
    c->collectionFlow->setScrollDirection(ScrollDirection::horizontal);
    // Both spacings are zero and an item is as large as the view, so pages lie edge to edge. The
    // third page then starts at exactly 2 * 375 = 750, and any spacing would shift it.
    c->collectionFlow->setMinimumLineSpacing(0);
    c->collectionFlow->setMinimumInteritemSpacing(0);
    c->collectionFlow->setItemSize(pages_size);
    // One identifier per page, although the three factories return the same class. The identifier
    // alone decides which outlets of the cell are set, and the others stay null.
    c->collectionView->registerCell("cellProfileProfile", makeProfilePage);
    c->collectionView->registerCell("cellProfileEdit", makeEditPage);
    c->collectionView->registerCell("cellProfilePlan", makePlanPage);
    // Set after the cell factories are registered, so a request for cells finds them in place.
    c->collectionView->setDataSource(c);
    return root;
}

}  // namespace

void registerProfileScenes() {
    Storyboard::registerScene<MainProfileViewController>("MainPageStoryboard", "mainProfile",
                                                         buildMainProfile);
}

// Needs registerProfileScenes to have run first, since it instantiates the scene by name. The
// title also selects the tab's image.
std::shared_ptr<platform::ViewController> profileTab() {
    return asTab(
        Storyboard::instantiate<MainProfileViewController>("MainPageStoryboard", "mainProfile"),
        "Profile");
}
