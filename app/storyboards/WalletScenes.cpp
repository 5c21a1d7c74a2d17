/*
 * Builds the withdrawal and the transfer screens, each registered in a storyboard of its own.
 * walletSceneFrame lays out what they share, namely the heading, the card, the history table and
 * the busy views, and fills the outlets of the controller it is given. Each builder then adds its
 * form to the controller's mainView, so the frame has to be built first. History rows come from
 * walletHistoryRow, with the cell type chosen by the screen.
 */
#include <memory>
#include <string>

#include "app/storyboards/AccountScenes.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "app/wallet/SendViewController.h"
#include "app/wallet/WalletHistoryCell.h"
#include "app/wallet/WithdrawalViewController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

const Color kWalletBackground = Color::fromRgb(243, 240, 250);
const Color kWalletPurple = Color::fromRgb(110, 30, 240);

// Where the form between the card and the history lies.
constexpr double kWalletFormTop = 180;

// A history row: the icon, the amount and date pairs and the "More" button in a rounded box.
template <class Cell>
std::shared_ptr<Cell> walletHistoryRow() {
    // The cell is made without a size, and the box inside has fixed numbers: it covers 5 to 65 of
    // the table's row height of 70, which leaves a gap of 10 points between the boxes of
    // neighbouring rows.
    auto cell = std::make_shared<Cell>();
    cell->viewHolder = scene::add<View>(*cell->contentView(), "viewHolder", {10, 5, 355, 60});
    cell->viewHolder->setBackgroundColor(Color::white());
    View& box = *cell->viewHolder;
    cell->btnPurpleIcon = scene::add<Button>(box, "btnPurpleIcon", {10, 5, 30, 50});
    cell->btnPurpleIcon->setImage(Image::named("purple_icon"));
    // Two columns, each a title from 5 to 30 with its detail right below from 30 to 55. The
    // buttons get no text here because the titles and values belong to the row being shown.
    cell->btnTitle1 = scene::add<Button>(box, "btnTitle1", {50, 5, 125, 25});
    cell->btnDetail1 = scene::add<Button>(box, "btnDetail1", {50, 30, 125, 25});
    cell->btnTitle2 = scene::add<Button>(box, "btnTitle2", {180, 5, 120, 25});
    cell->btnDetail2 = scene::add<Button>(box, "btnDetail2", {180, 30, 120, 25});
    cell->btnMore = scene::button(box, "btnMore", {305, 5, 45, 50}, "More");
    return cell;
}

// What the two screens name differently.
struct WalletSceneNames {
    // The text shown at the top of the screen, not an identifier.
    std::string heading;
    std::string balance;  // the balance label's outlet
    std::string history;  // the history heading's outlet
    // The text shown in that heading, as opposed to the identifier before it.
    std::string historyTitle;
    // Has to be the string the controller names for its cells, as "sendTableCell" is in the
    // transfer screen's setUpWallet call.
    std::string cell;  // the rows' reuse identifier
};

// The parts both wallet screens lay out alike: the back button and heading, the card, the
// history with its heading and rows, and the busy views. The form goes between the card and
// the history.
template <class Screen, class Cell>
std::shared_ptr<View> walletSceneFrame(const std::shared_ptr<Screen>& c,
                                       const WalletSceneNames& names,
                                       std::shared_ptr<Label>& balance,
                                       std::shared_ptr<Label>& historyHeading) {
    auto root = scene::root(kWalletBackground);
    // Covers the whole root and holds everything except the busy views. Those go into the root
    // beside it, so that they lie over the card, the form and the history together.
    c->mainView = scene::add<View>(*root, "mainView", root->bounds());
    View& main = *c->mainView;
    auto back = scene::button(main, "btnBackClick", {15, 30, 60, 30}, "Back");
    back->addTarget(c, "btnBackClick", &Screen::btnBackClick, ControlEvent::touchUpInside);
    back->setClosesScreen(true);
    scene::label(main, "", {90, 30, 195, 30}, names.heading, 20);

    c->viewHolderWallet = scene::add<View>(main, "viewHolderWallet", {20, 75, 335, 90});
    // The reference parameter is the controller's own label outlet, named differently on each
    // screen; assigning it here fills that outlet.
    balance = scene::label(*c->viewHolderWallet, names.balance, {15, 12, 305, 30}, "", 22);
    balance->setTextColor(Color::white());
    c->minimumAmount =
        scene::label(*c->viewHolderWallet, "minimumAmount", {15, 50, 305, 25}, "", 13);
    c->minimumAmount->setTextColor(Color::white());

    // The form has the space from 180 to 340. On both screens its button ends at 180 + 100 + 44 =
    // 324, so a taller form would run into this heading unless the history is moved down.
    historyHeading = scene::label(main, names.history, {20, 340, 250, 30}, names.historyTitle, 17);
    c->tableView = scene::add<TableView>(main, "tableView", {0, 380, 375, 287});
    c->tableView->setRowHeight(70);
    // The lambda fixes the cell type, so that the table gets a maker without parameters. No data
    // source is set here, unlike for the shop's tables.
    c->tableView->registerCell(names.cell, [] { return walletHistoryRow<Cell>(); });

    // Over everything while a request is out; the spinner stays in front of it.
    c->blur = scene::add<BlurView>(*root, "blur", root->bounds());
    // Sits at the right end of the history heading's line, 335 to 375, rather than in the middle
    // of the screen.
    c->spinner = scene::add<ActivityIndicator>(*root, "spinner", {315, 335, 40, 40});
    c->spinner->setColor(kWalletPurple);
    c->spinner->startAnimating();
    return root;
}

}  // namespace

void registerWalletScenes() {
    Storyboard::registerScene<WithdrawalViewController>(
        "WithdrawalStoryboard", "withdrawalViewController",
        [](const std::shared_ptr<WithdrawalViewController>& c) {
            // The names are matched to WalletSceneNames by position, and all five are strings, so
            // two swapped entries would still compile: heading, balance identifier, history
            // identifier, history text, cell identifier. The cell type cannot be deduced from the
            // arguments, which is why the template arguments are written out.
            auto root = walletSceneFrame<WithdrawalViewController, WithdrawalTableViewCell>(
                c,
                {"Withdrawal", "withdrawalLabel", "withdrawalHistoryTitle", "Withdrawal History",
                 "withdrawalHistoryCell"},
                c->withdrawalLabel, c->withdrawalHistoryTitle);
            // Set by walletSceneFrame just before; the form goes in here and not into the root, so
            // it stays beneath the blur.
            View& main = *c->mainView;
            c->selectWalletSegment = scene::add<SegmentedControl>(main, "selectWalletSegment",
                                                                  {20, kWalletFormTop, 335, 32});
            // The index gives each network its place, and the first is selected only after both
            // exist, so the screen never opens without a choice.
            c->selectWalletSegment->insertSegment(std::string("ERC20"), 0);
            c->selectWalletSegment->insertSegment(std::string("TRC20"), 1);
            c->selectWalletSegment->setSelectedSegmentIndex(0);
            c->textFieldAmount = account_scene::field(main, "textFieldAmount",
                                                      {20, kWalletFormTop + 45, 335, 40}, "Amount");
            c->btnRequest =
                scene::button(main, "btnRequest", {20, kWalletFormTop + 100, 335, 44}, "Request");
            c->btnRequest->addTarget(c, "requestClick", &WithdrawalViewController::requestClick,
                                     ControlEvent::touchUpInside);
            return root;
        });

    Storyboard::registerScene<SendViewController>(
        "SendStoryboard", "sendViewController", [](const std::shared_ptr<SendViewController>& c) {
            auto root = walletSceneFrame<SendViewController, SendTableViewCell>(
                c,
                {"Transfer", "sendLabel", "transferHistoryLabel", "Transfer History",
                 "sendTableCell"},
                c->sendLabel, c->transferHistoryLabel);
            View& main = *c->mainView;
            c->amountTextField = account_scene::field(main, "amountTextField",
                                                      {20, kWalletFormTop, 335, 40}, "Amount");
            // The ID field takes 20 to 220 and the name label 230 to 355 on the same line, so the
            // name appears beside the ID it was looked up for.
            c->reciverIdTextField = account_scene::field(
                main, "reciverIdTextField", {20, kWalletFormTop + 50, 200, 40}, "Receiver ID");
            // Starts with the same text the controller shows for an empty ID field, so the label
            // is right before any lookup has been made.
            c->receiverNameTextView =
                scene::label(main, "receiverNameTextView", {230, kWalletFormTop + 50, 125, 40},
                             SendViewController::kUnknownName, 14);
            c->btnTransfer =
                scene::button(main, "btnTransfer", {20, kWalletFormTop + 100, 335, 44}, "Transfer");
            c->btnTransfer->addTarget(c, "btnTransferClick", &SendViewController::btnTransferClick,
                                      ControlEvent::touchUpInside);
            return root;
        });
}
