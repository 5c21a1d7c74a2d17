/*
 * Builds the view trees of the two home tabs and of the invited users list in code, and registers
 * each under a storyboard name and a scene identifier. A scene's builder receives the controller,
 * stores the views it needs in the controller's fields, connects buttons to its methods and
 * returns the root view. The two tabs share the small helpers for cards, table and spinner, so a
 * change to a helper or a frame constant shows in both. registerHomeScenes() has to run before
 * homeTab() or profitsTab(), which instantiate scenes by the same names.
 */
#include <memory>
#include <string>

#include "app/home/HomeCards.h"
#include "app/home/MainPageViewController.h"
#include "app/home/MainProfitsViewController.h"
#include "app/home/SubViewController.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// The frames are fixed numbers laid out for this width. Several helpers write 335 for a width with
// a margin of 20 on both sides (375 - 40), so those have to change along with it.
constexpr double kWidth = 375;
constexpr double kCardHeight = 170;
// Fits the data row's holder, 48 high, with 3 above and 3 below.
constexpr double kRowHeight = 54;
const Color kCardText = Color::white();

// The layout both tabs share: the card buttons, the cards, the table and the spinner over it.
constexpr Rect kCardsFrame{0, 60, kWidth, kCardHeight};
// Starts 10 below the cards (60 + 170 + 10) and ends at 618, the height of the main view in both
// tabs.
constexpr Rect kTableFrame{0, 240, kWidth, 378};
// Centred across the width: 167.5 + 20 is half of 375.
constexpr Rect kSpinnerFrame{167.5, 400, 40, 40};

// Makes the strip of cards that is swiped sideways. The layout object goes out through flow, so
// the controller can keep it beside the view.
std::shared_ptr<CollectionView> homeCards(View& parent, const std::string& identifier,
                                          std::shared_ptr<CollectionViewFlowLayout>& flow) {
    auto cards = scene::add<CollectionView>(parent, identifier, kCardsFrame);
    flow = cards->collectionViewLayout();
    flow->setScrollDirection(ScrollDirection::horizontal);
    // An item as large as the view, with both spacings zero, makes one page exactly one card: the
    // second starts at 375, the third at 750. A spacing of 10 would shift the third card 20 off
    // its page.
    flow->setItemSize({kWidth, kCardHeight});
    flow->setMinimumLineSpacing(0);
    flow->setMinimumInteritemSpacing(0);
    cards->setPagingEnabled(true);
    cards->setShowsHorizontalScrollIndicator(false);
    return cards;
}

// All rows get one height here, so the title row and the data row prototypes both have to fit in
// kRowHeight.
std::shared_ptr<TableView> homeTable(View& parent) {
    auto table = scene::add<TableView>(parent, "tableView", kTableFrame);
    table->setRowHeight(kRowHeight);
    return table;
}

// Call it after homeTable(), since a view added later to the same parent is drawn above the
// earlier ones. It is already turning when the scene appears.
std::shared_ptr<ActivityIndicator> homeSpinner(View& parent) {
    auto spinner = scene::add<ActivityIndicator>(parent, "spinner", kSpinnerFrame);
    spinner->setStyle(ActivityIndicatorStyle::gray);
    spinner->startAnimating();
    return spinner;
}

// A card button above the cards: its image view carries the card indicator.
std::shared_ptr<Button> cardButton(View& parent, const std::string& identifier, double x,
                                   const std::string& title) {
    auto button = scene::button(parent, identifier, {x, 20, 100, 30}, title);
    button->setImage(Image::named("nil"), ControlState::normal);
    return button;
}

// A card's background holder filling the card.
std::shared_ptr<View> cardHolder(CollectionViewCell& cell, const std::string& identifier,
                                 const std::string& heading) {
    // The holder starts at the card's origin, so frames given to the views inside it can be read
    // as positions on the card.
    auto holder = scene::add<View>(*cell.contentView(), identifier, {0, 0, kWidth, kCardHeight});
    scene::label(*holder, "", {20, 10, 335, 24}, heading, 15)->setTextColor(kCardText);
    return holder;
}

// The text starts empty. The frame covers 45 to 85, between the heading, which ends at 34, and the
// buttons, which start at 110 or lower on cards that have an amount.
std::shared_ptr<Label> cardAmount(View& holder, const std::string& identifier) {
    auto label = scene::label(holder, identifier, {20, 45, 335, 40}, "", 26);
    label->setTextColor(kCardText);
    return label;
}

// The frame is relative to the holder, not to the screen.
std::shared_ptr<Button> cardButtonInside(View& holder, const std::string& identifier, Rect frame,
                                         const std::string& title) {
    auto button = scene::button(holder, identifier, frame, title);
    button->setBackgroundColor(Color::white(0.2));
    button->setTitleColor(kCardText, ControlState::normal);
    return button;
}

// A table's title row and its data row of two title/value pairs between an icon and "more".
template <class Cell>
std::shared_ptr<Cell> titleRowPrototype() {
    // Works for any default-constructible cell class with a contentView() and a titleTable label,
    // which is how both tabs use it with their own classes.
    auto cell = std::make_shared<Cell>();
    cell->titleTable =
        scene::label(*cell->contentView(), "titleTable", {20, 12, kWidth - 40, 30}, "", 17);
    return cell;
}

// The cell class must have the members assigned here under these very names; a class lacking one
// fails to compile when the template is used with it. Titles and details start empty.
template <class Cell>
std::shared_ptr<Cell> dataRowPrototype() {
    auto cell = std::make_shared<Cell>();
    // The columns in the holder, 355 wide, are the icon at 5 to 35, the first pair at 40 to 165,
    // the second at 170 to 310 and "more" at 315 to 350. A title (2 to 24) stands directly on its
    // detail (24 to 46), so widening or raising one view means moving its neighbours.
    auto holder = scene::add<View>(*cell->contentView(), "viewHolder", {10, 3, 355, 48});
    holder->setBackgroundColor(Color::fromRgb(243, 238, 252));
    cell->viewHolder = holder;
    cell->btnPurpleIcon = scene::button(*holder, "btnPurpleIcon", {5, 9, 30, 30}, "");
    // Takes the title away altogether, leaving the image as the button's only content.
    cell->btnPurpleIcon->setTitle(std::nullopt, ControlState::normal);
    cell->btnPurpleIcon->setImage(Image::named(home::kPurpleIcon), ControlState::normal);
    cell->btnTitle1 = scene::button(*holder, "btnTitle1", {40, 2, 125, 22}, "");
    cell->btnDetail1 = scene::button(*holder, "btnDetail1", {40, 24, 125, 22}, "");
    cell->btnTitle2 = scene::button(*holder, "btnTitle2", {170, 2, 140, 22}, "");
    cell->btnDetail2 = scene::button(*holder, "btnDetail2", {170, 24, 140, 22}, "");
    cell->btnMore = scene::button(*holder, "btnMore", {315, 9, 35, 30}, "");
    cell->btnMore->setTitle(std::nullopt, ControlState::normal);
    cell->btnMore->setImage(Image::named("more"), ControlState::normal);
    return cell;
}

// A screen of its own with a way back: the back button in the top left corner.
template <class Screen>
std::shared_ptr<Button> backButton(View& root, const std::shared_ptr<Screen>& c) {
    auto back = scene::button(root, "btnBackClick", {15, 30, 60, 30}, "Back");
    back->setImage(Image::named("back"), ControlState::normal);
    back->addTarget(c, "btnBackClick", &Screen::btnBackClick, ControlEvent::touchUpInside);
    back->setClosesScreen(true);
    return back;
}

// The scene behind homeTab(). The names given here and there must stay equal, as must the
// controller type.
void registerMainPage() {
    Storyboard::registerScene<MainPageViewController>(
        "MainPageStoryboard", "mainPageViewController",
        [](const std::shared_ptr<MainPageViewController>& c) {
            using Screen = MainPageViewController;
            auto root = scene::root();
            c->mainView = scene::add<View>(*root, "mainView", {0, 0, kWidth, 618});
            // A reference to the view that c->mainView owns, so that field must not be reassigned
            // while the builder still uses it.
            auto& main = *c->mainView;
            // The buttons in this row are 100 wide and 5 apart, at 10, 115 and 220. The narrower
            // message button follows at 325 and ends at 365, which leaves 10 at the right edge.
            c->btnWallet = cardButton(main, "btnWallet", 10, "Wallet");
            c->btnWallet->addTarget(c, "btnWalletClick", &Screen::btnWalletClick,
                                    ControlEvent::touchUpInside);
            c->btnInvite = cardButton(main, "btnInvite", 115, "Invited");
            c->btnInvite->addTarget(c, "btnInviteClick", &Screen::btnInviteClick,
                                    ControlEvent::touchUpInside);
            c->btnAffiliate = cardButton(main, "btnAffiliate", 220, "Link");
            c->btnAffiliate->addTarget(c, "btnAffiliateClick", &Screen::btnAffiliateClick,
                                       ControlEvent::touchUpInside);
            c->btnMessage = scene::button(main, "btnMessage", {325, 20, 40, 30}, "");
            c->btnMessage->setTitle(std::nullopt, ControlState::normal);
            c->btnMessage->setImage(Image::named("message_icon"), ControlState::normal);

            c->collectionView = homeCards(main, "collectionView", c->collectionFlow);
            // The three card kinds share one cell class, and each factory sets only the members of
            // its own kind. Code that fills a card must therefore go by the identifier: an
            // "invitedCell" has labelUserCount but gets no labelAmount here.
            c->collectionView->registerCell("walletCell", [] {
                auto cell = std::make_shared<WalletCollectionViewCell>();
                cell->viewHolder = cardHolder(*cell, "viewHolder", "Wallet");
                cell->labelAmount = cardAmount(*cell->viewHolder, "labelAmount");
                // Two buttons of 160 with 15 between them (20 to 180, 195 to 355) span the same
                // width as the single button of the invited card.
                cell->btnLeft = cardButtonInside(*cell->viewHolder, "btnLeft", {20, 110, 160, 40},
                                                 "Withdrawal");
                cell->btnRight = cardButtonInside(*cell->viewHolder, "btnRight",
                                                  {195, 110, 160, 40}, "Transfer");
                return cell;
            });
            c->collectionView->registerCell("invitedCell", [] {
                auto cell = std::make_shared<WalletCollectionViewCell>();
                cell->viewHolderInvite = cardHolder(*cell, "viewHolderInvite", "Invited Users");
                cell->labelUserCount = cardAmount(*cell->viewHolderInvite, "labelUserCount");
                cell->btnDetail = cardButtonInside(*cell->viewHolderInvite, "btnDetail",
                                                   {20, 110, 335, 40}, "Details");
                return cell;
            });
            // The fullest card: the heading ends at 34, the field takes 36 to 68, the segments 74
            // to 104 and the copy button 114 to 154, which leaves 16 of the card's 170 free.
            c->collectionView->registerCell("affiliateCell", [] {
                auto cell = std::make_shared<WalletCollectionViewCell>();
                auto holder = cardHolder(*cell, "viewHolderAffiliate", "Referral Link");
                cell->viewHolderAffiliate = holder;
                cell->textfiledAffiliate =
                    scene::add<TextField>(*holder, "textfiledAffiliate", {20, 36, 335, 32});
                cell->textfiledAffiliate->setBackgroundColor(Color::white());
                cell->segmentAffiliate =
                    scene::add<SegmentedControl>(*holder, "segmentAffiliate", {20, 74, 335, 30});
                cell->btnCopy = cardButtonInside(*holder, "btnCopy", {20, 114, 335, 40}, "Copy");
                return cell;
            });
            // Set after the registrations, so the identifiers are known before the view can ask
            // its source for a cell.
            c->collectionView->setDataSource(c);

            c->tableView = homeTable(main);
            // Both tabs register these two identifiers with the same prototypes, each with its own
            // cell class. A layout change in a prototype reaches both tables.
            c->tableView->registerCell("titleTable", titleRowPrototype<MainPageTableViewCell>);
            c->tableView->registerCell("purpleIconTable", dataRowPrototype<MainPageTableViewCell>);
            c->tableView->setDataSource(c);
            c->spinner = homeSpinner(main);
            return root;
        });
}

// Shares its storyboard name with the main page, so the scene identifier alone tells the two
// apart.
void registerProfits() {
    Storyboard::registerScene<MainProfitsViewController>(
        "MainPageStoryboard", "mainProfitsViewController",
        [](const std::shared_ptr<MainProfitsViewController>& c) {
            using Screen = MainProfitsViewController;
            auto root = scene::root();
            c->mainViewProfit = scene::add<View>(*root, "mainViewProfit", {0, 0, kWidth, 618});
            auto& main = *c->mainViewProfit;
            c->btnWallet = cardButton(main, "btnWallet", 10, "Wallet");
            c->btnWallet->addTarget(c, "btnWalletClick", &Screen::btnWalletClick,
                                    ControlEvent::touchUpInside);
            // Takes the second slot of the row, where the main page has its invite button.
            c->btnTotal = cardButton(main, "btnTotal", 115, "Total");
            c->btnTotal->addTarget(c, "btnTotalClick", &Screen::btnTotalClick,
                                   ControlEvent::touchUpInside);

            c->profitCollectionView =
                homeCards(main, "profitCollectionView", c->profitCollectionFlow);
            // The identifier is also used on the main page, but it is registered with this
            // collection view and yields another cell class.
            c->profitCollectionView->registerCell("walletCell", [] {
                auto cell = std::make_shared<ProfitCollectionViewCell>();
                cell->walletViewHolder = cardHolder(*cell, "walletViewHolder", "Wallet");
                cell->labelAmount = cardAmount(*cell->walletViewHolder, "labelAmount");
                cell->btnWithdrawal = cardButtonInside(*cell->walletViewHolder, "btnWithdrawal",
                                                       {20, 110, 160, 40}, "Withdrawal");
                cell->btnSend = cardButtonInside(*cell->walletViewHolder, "btnSend",
                                                 {195, 110, 160, 40}, "Transfer");
                return cell;
            });
            // This card shows an amount and no buttons, so the factory leaves the wallet members
            // of the shared class unset.
            c->profitCollectionView->registerCell("totalCell", [] {
                auto cell = std::make_shared<ProfitCollectionViewCell>();
                cell->totalViewHolder = cardHolder(*cell, "totalViewHolder", "Total Profit");
                cell->labelTotalProfit = cardAmount(*cell->totalViewHolder, "labelTotalProfit");
                return cell;
            });
            c->profitCollectionView->setDataSource(c);

            c->tableView = homeTable(main);
            c->tableView->registerCell("titleTable", titleRowPrototype<ProfitTableViewCell>);
            c->tableView->registerCell("purpleIconTable", dataRowPrototype<ProfitTableViewCell>);
            c->tableView->setDataSource(c);
            c->spinner = homeSpinner(main);
            return root;
        });
}

// Unlike the tabs, this scene stores no view in its controller: the table and the back button are
// held through the root's view tree.
void registerSubList() {
    Storyboard::registerScene<SubViewController>(
        "SubStoryboard", "subViewController", [](const std::shared_ptr<SubViewController>& c) {
            auto root = scene::root();
            backButton(*root, c);
            scene::label(*root, "", {90, 30, 195, 30}, "Invited Users", 17);
            // Fills the scene from below the title row down to 667 (75 + 592).
            auto table = scene::add<TableView>(*root, "tableView", {0, 75, kWidth, 592});
            // The holder's 66 plus 3 above and 3 below. These rows are taller than the tabs'
            // because they hold three lines of text buttons.
            table->setRowHeight(72);
            table->registerCell("subTableCell", [] {
                auto cell = std::make_shared<SubTableViewCell>();
                auto holder =
                    scene::add<View>(*cell->contentView(), "viewHolder", {10, 3, 355, 66});
                holder->setBackgroundColor(Color::fromRgb(243, 238, 252));
                cell->viewHolder = holder;
                cell->btnPurpleIcon = scene::button(*holder, "btnPurpleIcon", {5, 18, 30, 30}, "");
                cell->btnPurpleIcon->setImage(Image::named(home::kPurpleIcon),
                                              ControlState::normal);
                // Titles carry fixed texts, while details start as "-" and keep it until a value
                // is set. User and Register Cost stand above their details; on the third line, at
                // 44, Hand and Date have theirs to the right. The left column ends at 140 and the
                // right one runs from 145 to 310, clear of "more" at 315.
                cell->btnTitle1 = scene::button(*holder, "btnTitle1", {40, 2, 100, 20}, "User");
                cell->btnDetail1 = scene::button(*holder, "btnDetail1", {40, 22, 100, 20}, "-");
                cell->btnTitle2 = scene::button(*holder, "btnTitle2", {40, 44, 50, 20}, "Hand");
                cell->btnDetail2 = scene::button(*holder, "btnDetail2", {95, 44, 45, 20}, "-");
                cell->btnRegisterCost =
                    scene::button(*holder, "btnRegisterCost", {145, 2, 165, 20}, "Register Cost");
                cell->btnCostDetail =
                    scene::button(*holder, "btnCostDetail", {145, 22, 165, 20}, "-");
                cell->btnRegisterDate =
                    scene::button(*holder, "btnRegisterDate", {145, 44, 80, 20}, "Date");
                cell->btnDateDetail =
                    scene::button(*holder, "btnDateDetail", {230, 44, 80, 20}, "-");
                cell->btnMore = scene::button(*holder, "btnMore", {315, 18, 35, 30}, "");
                cell->btnMore->setImage(Image::named("more"), ControlState::normal);
                return cell;
            });
            table->setDataSource(c);
            return root;
        });
}

}  // namespace

// Call this once at start, before a scene is instantiated by name. The order of the three calls
// doesn't matter, as none uses another's scene.
void registerHomeScenes() {
    registerMainPage();
    registerProfits();
    registerSubList();
}

// The type argument, storyboard name and identifier must match registerMainPage(). The strings are
// not checked at compile time, so a rename has to be made in both places.
std::shared_ptr<platform::ViewController> homeTab() {
    return asTab(Storyboard::instantiate<MainPageViewController>("MainPageStoryboard",
                                                                 "mainPageViewController"),
                 "Home");
}
// Matches registerProfits() in the same way; the storyboard name really is the main page's.
std::shared_ptr<platform::ViewController> profitsTab() {
    return asTab(Storyboard::instantiate<MainProfitsViewController>("MainPageStoryboard",
                                                                    "mainProfitsViewController"),
                 "Profits");
}
