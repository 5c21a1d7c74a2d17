/*
 * Fills the home tab from one dashboard reply: sendDashboard asks for it, deliverDashboardReply
 * hands it over, and handleDashboardReply copies it into the members and reloads the cards and the
 * table. The data source methods and the popups then read those members. The row count, the row
 * layout and the tapped tags limit each list by the same shownRowCount, so they agree on where a
 * list ends. The table keeps to the plan in normalPlanTable_, while the referral card asks the
 * stored user type each time it is configured.
 */
#include "app/home/MainPageViewController.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "app/home/HomeCards.h"
#include "app/screen/PagedList.h"
#include "app/screen/Toast.h"
#include "app/shell/Functions.h"
#include "app/shell/PopupViewController.h"
#include "app/shell/Preferences.h"
#include "app/shell/StoredSettings.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Image.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// Each number is both the card's item in the collection and its button's place in
// setCardIndicator's list, so the two orders must change together.
constexpr int kWalletCard = 0;
constexpr int kInviteCard = 1;
constexpr int kAffiliateCard = 2;

// Passed to accepted with the dashboard reply and matched in repeatAction, so both must use this
// one name.
constexpr RequestTag kViewTag{"view"};

// The referral link's ending for each hand position.
std::string positionSuffix(const std::string& title) {
    // The titles must match, letter for letter, those handleDashboardReply puts in `position`; a
    // title not listed here gets "/", as on the normal plan.
    static const std::vector<std::pair<std::string, std::string>> suffixes = {
        {"Left", "/1/"},          {"Right", "/2/"},         {"Left of left", "/3/"},
        {"Right of left", "/4/"}, {"Left of right", "/5/"}, {"Right of right", "/6/"}};
    for (const auto& [position, suffix] : suffixes)
        if (position == title) return suffix;
    return "/";
}

// The suffix brings its own slashes: user id 42 with "/3/" gives the base URL followed by
// "/register/42/3/".
std::string referralLink(const std::string& suffix) {
    return Functions::baseUrl() + "/register/" + StoredSettings::read(StoredSettings::userId) +
           suffix;
}

// Reads the setting at each call, so the answer can change once handleDashboardReply has written a
// new user type.
bool isNormalPlanMember() {
    return StoredSettings::read(StoredSettings::userType) == Preferences::userTypeNormal;
}

// Takes a text only if the whole of it is a finite number, with a point as the decimal mark in any
// locale: "12.5" gives 12.5, while "", " 12", "+12" and "12 USDT" give nullopt.
std::optional<double> mainPageCost(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops without an error at the first character it cannot use, and it also reads
    // "inf" and "nan"; the end and finiteness checks refuse both cases.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The row's two costs added, as the service writes a decimal number, with its unit; empty when
// either cost is not a number.
std::string totalRegisterCost(const Row& row) {
    auto left = mainPageCost(rowValue(row, "left_cost"));
    auto right = mainPageCost(rowValue(row, "right_cost"));
    if (!left || !right) return {};
    // If the sum has no decimal text, the result is empty rather than a unit standing alone.
    auto sum = json::decimalNumberText(json::Value(*left + *right));
    return sum ? *sum + " USDT" : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading and replies

void MainPageViewController::viewDidLoad() {
    ServiceScreen::viewDidLoad();
    // Each card is as wide as mainView; the height already set in the layout is kept.
    collectionFlow->setItemSize({mainView->frame().size.width, collectionFlow->itemSize().height});
    setCardIndicator(kWalletCard);
    // Set before any reply arrives, so that the table starts with the layout of the plan last
    // stored.
    normalPlanTable_ = isNormalPlanMember();
    sendDashboard();
}

void MainPageViewController::viewDidAppear(bool animated) {
    ServiceScreen::viewDidAppear(animated);
    setCardIndicator(kWalletCard);
    sendDashboard();
}

// Only the table gives way to the spinner. The cards stay up with their last values, which are
// "Loading..." until a reply is accepted.
void MainPageViewController::sendDashboard() {
    spinner->setHidden(false);
    tableView->setHidden(true);
    DashboardApi().request(DashboardSend(), sharedAs<MainPageViewController>());
}

// Hands the reply on synchronously to handleDashboardReply, which replaces members that belong to
// the main queue.
void MainPageViewController::deliverDashboardReply(DashboardReceived reply) {
    envelope::handOver(envelope::HandOver::sync, sharedAs<MainPageViewController>(),
                       &MainPageViewController::handleDashboardReply, std::move(reply));
}

void MainPageViewController::handleDashboardReply(const DashboardReceived& reply) {
    // A refused reply leaves the screen busy until a later good one.
    if (!accepted(reply, kViewTag)) return;
    // Written before the isNormalPlanMember call below, which reads the user type back from the
    // settings; the other way round the table would follow the previous plan.
    StoredSettings::write(
        {{StoredSettings::userName, reply.name}, {StoredSettings::userType, reply.type}});
    wallet = reply.wallet;
    invite = reply.invite;
    binary_total_count = reply.binary_total_count;
    binary_total_table = reply.binary_total_table;
    binary_weekly_count = reply.binary_weekly_count;
    binary_weekly_table = reply.binary_weekly_table;
    binary_profit_count = reply.binary_profit_count;
    binary_profit_table = reply.binary_profit_table;
    normal_statistic_count = reply.normal_statistic_count;
    normal_statistic_table = reply.normal_statistic_table;
    // Has to come before reloadData, so that the row count and the rows are asked for under the
    // new plan.
    normalPlanTable_ = isNormalPlanMember();
    tableView->reloadData();
    collectionView->reloadData();
    spinner->setHidden(true);
    tableView->setHidden(false);
    btnMessage->setImage(
        Image::named(reply.have_message == "1" ? "message_icon_r" : "message_icon"),
        ControlState::normal);
    // Rebuilt from nothing for each accepted reply. A hand marked "1" is split into its two lower
    // positions: left "1" and right "0" give "Left of left", "Right of left" and "Right", in that
    // order.
    position.clear();
    if (reply.left_hand == "1")
        position.insert(position.end(), {"Left of left", "Right of left"});
    else
        position.push_back("Left");
    if (reply.right_hand == "1")
        position.insert(position.end(), {"Left of right", "Right of right"});
    else
        position.push_back("Right");
}

// Knows the dashboard request alone; false tells the caller that nothing was sent for the tag.
bool MainPageViewController::repeatAction(const std::string& tag) {
    if (tag != kViewTag) return false;
    sendDashboard();
    return true;
}

void MainPageViewController::showToast(const std::string& text) {
    ::showToast(*view(), text, ToastSize::standard);
}

// ---------------------------------------------------------------------------
// Cards

int MainPageViewController::numberOfItemsInSection(CollectionView&, int) {
    // One item each for the wallet, invite and affiliate cards. A further card needs its own
    // branch in cellForItemAt, where any other item falls through to the affiliate card.
    return 3;
}

std::shared_ptr<CollectionViewCell> MainPageViewController::cellForItemAt(CollectionView& cards,
                                                                          const IndexPath& path) {
    const double width = mainView->frame().size.width;
    auto self = sharedAs<MainPageViewController>();
    // One cell class serves three prototypes, and each has its own holder outlet, so a branch
    // paints the holder of the card it dequeued.
    if (path.item() == kWalletCard) {
        auto cell = cards.dequeue<WalletCollectionViewCell>("walletCell", path);
        home::paintCard(*cell->viewHolder, width);
        cell->labelAmount->setText(wallet);
        cell->btnLeft->layer()->setCornerRadius(5);
        cell->btnRight->layer()->setCornerRadius(5);
        cell->btnLeft->addTarget(self, "goToWithdrawal", &MainPageViewController::goToWithdrawal,
                                 ControlEvent::touchUpInside);
        cell->btnRight->addTarget(self, "goToSend", &MainPageViewController::goToSend,
                                  ControlEvent::touchUpInside);
        return cell;
    }
    if (path.item() == kInviteCard) {
        auto cell = cards.dequeue<WalletCollectionViewCell>("invitedCell", path);
        home::paintCard(*cell->viewHolderInvite, width);
        cell->btnDetail->addTarget(self, "goToDetail", &MainPageViewController::goToDetail,
                                   ControlEvent::touchUpInside);
        cell->labelUserCount->setText(invite);
        cell->btnDetail->layer()->setCornerRadius(5);
        return cell;
    }
    auto cell = cards.dequeue<WalletCollectionViewCell>("affiliateCell", path);
    // Remembered so that affiliateCard can find this card again when a segment or the copy button
    // is tapped.
    indexPath = path;
    home::paintCard(*cell->viewHolderAffiliate, width);
    configureAffiliateCard(*cell);
    return cell;
}

void MainPageViewController::configureAffiliateCard(WalletCollectionViewCell& cell) {
    cell.btnCopy->layer()->setCornerRadius(5);
    cell.btnCopy->addTarget(sharedAs<MainPageViewController>(), "copyClick",
                            &MainPageViewController::copyClick, ControlEvent::touchUpInside);
    auto& segment = *cell.segmentAffiliate;
    if (isNormalPlanMember()) {
        segment.setHidden(true);
        // The normal plan has a single link without a hand position: id 42 ends in
        // "/register/42/".
        cell.textfiledAffiliate->setText(referralLink("/"));
        return;
    }
    // Shown again, in case the card last served a member on the normal plan.
    segment.setHidden(false);
    // A reused card still has the segments of its last configuration; without this the new ones
    // would be added to them.
    segment.removeAllSegments();
    for (std::size_t i = 0; i < position.size(); ++i) {
        // Segments go in at the same index as their title in `position`, because segmentClick uses
        // the selected index to look up the title.
        segment.insertSegment(Image::named("nil"), static_cast<int>(i), true);
        segment.setTitle(position[i], static_cast<int>(i));
    }
    segment.setSelectedSegmentIndex(0);
    segment.addTarget(sharedAs<MainPageViewController>(), "segmentClick",
                      &MainPageViewController::segmentClick, ControlEvent::valueChanged);
    // The field starts with the link of the first segment, the one just selected. Until a reply
    // has been accepted `position` is empty, and the field is left as it is.
    if (!position.empty())
        cell.textfiledAffiliate->setText(referralLink(positionSuffix(position[0])));
}

// Looks the card up at the path cellForItemAt last stored. The result is null when the collection
// view gives no cell of this class there, so callers must check it.
std::shared_ptr<WalletCollectionViewCell> MainPageViewController::affiliateCard() const {
    return std::dynamic_pointer_cast<WalletCollectionViewCell>(
        collectionView->cellForItemAt(indexPath));
}

void MainPageViewController::segmentClick(SegmentedControl& sender) {
    auto card = affiliateCard();
    const int chosen = sender.selectedSegmentIndex();
    // A negative index means that no segment is selected. The upper bound covers a control laid
    // out for a longer `position` than the present one, such as four titles then and two now.
    if (!card || chosen < 0 || chosen >= static_cast<int>(position.size())) return;
    card->textfiledAffiliate->setText(referralLink(positionSuffix(position[chosen])));
}

// Copies the field as it stands, so the link is the one for the chosen segment; with no card the
// pasteboard keeps its content.
void MainPageViewController::copyClick(View&) {
    if (auto card = affiliateCard())
        Pasteboard::general().setString(card->textfiledAffiliate->text());
}

void MainPageViewController::btnWalletClick(View&) {
    scrollToCard(kWalletCard);
}

void MainPageViewController::btnInviteClick(View&) {
    scrollToCard(kInviteCard);
}

void MainPageViewController::btnAffiliateClick(View&) {
    scrollToCard(kAffiliateCard);
}

void MainPageViewController::scrollToCard(int card) {
    collectionView->scrollToItem(IndexPath::forItem(card), ScrollPosition::centeredHorizontally,
                                 true);
    // Marked at once, without waiting for the animated scroll to end.
    setCardIndicator(card);
}

void MainPageViewController::setCardIndicator(int card) {
    home::markCard({btnWallet, btnInvite, btnAffiliate}, static_cast<std::size_t>(card));
}

void MainPageViewController::goToWithdrawal(View&) {
    home::openWithdrawal(*this);
}

void MainPageViewController::goToSend(View&) {
    home::openSend(*this);
}

void MainPageViewController::goToDetail(View&) {
    present(Storyboard::instantiate("SubStoryboard", "subViewController"), true);
}

// ---------------------------------------------------------------------------
// Tables

namespace {

// Where a row of the binary plan's table stands: title rows and the three lists in turn.
struct BinaryRow {
    enum Kind { totalTitle, weeklyTitle, profitTitle, total, weekly, profit } kind;
    // The index within the kind's own list; title rows leave it at 0.
    std::size_t entry = 0;
};

// With 2 totals and 1 weekly entry, row 0 is the first title, rows 1 and 2 are totals 0 and 1, row
// 3 is the weekly title, row 4 is weekly entry 0, row 5 is the profit title and row 6 is profit
// entry 0. The titles must be tested first: the subtractions are unsigned, so row 0 taken as a
// total would wrap to a huge index.
BinaryRow binaryRowAt(std::size_t r, std::size_t totals, std::size_t weeklies) {
    if (r == 0) return {BinaryRow::totalTitle};
    if (r == totals + 1) return {BinaryRow::weeklyTitle};
    if (r == totals + weeklies + 2) return {BinaryRow::profitTitle};
    if (r < totals + 1) return {BinaryRow::total, r - 1};
    if (r < totals + weeklies + 2) return {BinaryRow::weekly, r - (totals + 2)};
    return {BinaryRow::profit, r - (totals + weeklies + 3)};
}

// An entry of a list, or an empty row for an index the list does not hold.
const Row& mainPageEntry(const RowList& rows, std::size_t entry) {
    // Static because a reference to it is returned and must outlive the call.
    static const Row kNoEntry;
    return entry < rows.size() ? rows[entry] : kNoEntry;
}

}  // namespace

// The added rows are titles: one on the normal plan, three on the binary plan. Shown counts of 2,
// 1 and 4 make 10 rows. cellForRowAt must place the titles by the same sums.
int MainPageViewController::numberOfRowsInSection(TableView&, int) {
    // Each count is shown clamped to the rows its list holds.
    if (normalPlanTable_)
        return static_cast<int>(
            shownRowCount(normal_statistic_count, normal_statistic_table.size()) + 1);
    return static_cast<int>(shownRowCount(binary_total_count, binary_total_table.size()) +
                            shownRowCount(binary_weekly_count, binary_weekly_table.size()) +
                            shownRowCount(binary_profit_count, binary_profit_table.size()) + 3);
}

void MainPageViewController::configureTitleRow(MainPageTableViewCell& cell,
                                               const std::string& title) {
    cell.titleTable->setText(title);
}

// Also undoes what a statistic row did to a reused cell; otherwise its level would stay on a row
// of the binary plan.
void MainPageViewController::configureDataRow(MainPageTableViewCell& cell) {
    cell.viewHolder->layer()->setCornerRadius(5);
    // The prototype's icon, which a statistic row replaces by its level.
    cell.btnPurpleIcon->setTitle(std::nullopt, ControlState::normal);
    cell.btnPurpleIcon->setImage(Image::named(home::kPurpleIcon), ControlState::normal);
}

std::shared_ptr<TableViewCell> MainPageViewController::cellForRowAt(TableView& table,
                                                                    const IndexPath& path) {
    const auto r = static_cast<std::size_t>(path.row);
    auto self = sharedAs<MainPageViewController>();
    auto titleRow = [&](const std::string& title) {
        auto cell = table.dequeue<MainPageTableViewCell>("titleTable", path);
        configureTitleRow(*cell, title);
        return cell;
    };
    // Sets the four texts but wires no taps, since the handler and the tag depend on the kind of
    // row.
    auto dataRow = [&](const std::string& title1, const std::string& detail1,
                       const std::string& title2, const std::string& detail2) {
        auto cell = table.dequeue<MainPageTableViewCell>("purpleIconTable", path);
        configureDataRow(*cell);
        cell->btnTitle1->setTitle(title1, ControlState::normal);
        cell->btnDetail1->setTitle(detail1, ControlState::normal);
        cell->btnTitle2->setTitle(title2, ControlState::normal);
        cell->btnDetail2->setTitle(detail2, ControlState::normal);
        return cell;
    };

    if (normalPlanTable_) {
        if (r == 0) return titleRow("Statistic");
        const Row& row = mainPageEntry(normal_statistic_table, r - 1);
        auto cell =
            dataRow("Profit", rowValue(row, "profit"), "User Count", rowValue(row, "count"));
        // Comes after dataRow, which has just put the icon back and cleared the title; in the
        // other order the level would be lost.
        cell->btnPurpleIcon->setTitle(rowValue(row, "level"), ControlState::normal);
        cell->btnPurpleIcon->setImage(nullptr, ControlState::normal);
        // The tag is the index in the list, not the table row: table row 3 gets tag 2, and
        // `pressed` reads entry 2.
        home::wireRowButtons(*cell, self, "pressed", &MainPageViewController::pressed,
                             static_cast<std::int64_t>(r - 1));
        return cell;
    }

    // The same limited counts as in numberOfRowsInSection; any other figures would shift the later
    // titles and entries.
    const auto totals = shownRowCount(binary_total_count, binary_total_table.size());
    const auto weeklies = shownRowCount(binary_weekly_count, binary_weekly_table.size());
    const BinaryRow at = binaryRowAt(r, totals, weeklies);
    // Counted from the start of the entry's own list, so the same tag can occur in all three
    // lists; the handler wired below decides which list it means.
    const auto tag = static_cast<std::int64_t>(at.entry);
    switch (at.kind) {
        case BinaryRow::totalTitle:
            return titleRow("Total");
        case BinaryRow::weeklyTitle:
            return titleRow("Weekly");
        case BinaryRow::profitTitle:
            return titleRow("Last Profit");
        case BinaryRow::total:
        // Both lists use the same keys, so their rows differ only in the list read and the handler
        // wired.
        case BinaryRow::weekly: {
            const bool isTotal = at.kind == BinaryRow::total;
            const Row& row =
                mainPageEntry(isTotal ? binary_total_table : binary_weekly_table, at.entry);
            auto cell = dataRow("Source", rowValue(row, "source"), "Total Register Cost",
                                totalRegisterCost(row));
            if (isTotal)
                home::wireRowButtons(*cell, self, "pressedTotal",
                                     &MainPageViewController::pressedTotal, tag);
            else
                home::wireRowButtons(*cell, self, "pressedWeekly",
                                     &MainPageViewController::pressedWeekly, tag);
            return cell;
        }
        case BinaryRow::profit: {
            const Row& row = mainPageEntry(binary_profit_table, at.entry);
            auto cell =
                dataRow("Amount", rowValue(row, "amount"), "Date and Time", rowValue(row, "date"));
            home::wireRowButtons(*cell, self, "pressedProfit",
                                 &MainPageViewController::pressedProfit, tag);
            return cell;
        }
    }
    // Each kind returns inside the switch; this gives the function a cell on the path after it.
    return titleRow("");
}

// ---------------------------------------------------------------------------
// Popups

void MainPageViewController::pressed(View& sender) {
    // The tag is checked against the list as it is at the tap, so a tag beyond the end of a list
    // that has since become shorter opens nothing.
    const Row* row = home::rowAtTag(
        normal_statistic_table,
        shownRowCount(normal_statistic_count, normal_statistic_table.size()), sender);
    if (!row) return;
    // Each popup is given six pairs; blank ones fill the places for which the row has no value.
    presentDetailPopup(*this, "Statistic",
                       {{{"Level", rowValue(*row, "level")},
                         {"User Count", rowValue(*row, "count")},
                         {"Profit", rowValue(*row, "profit")},
                         {"Today User Count", rowValue(*row, "today_count")},
                         {"Today Profit", rowValue(*row, "today_profit")},
                         {"", ""}}});
}

// `rows` and `count` must belong to the same list, because the count limits which tags are
// accepted.
void MainPageViewController::openCostPopup(const std::string& heading, const RowList& rows,
                                           const std::string& count, const View& sender) {
    const Row* row = home::rowAtTag(rows, shownRowCount(count, rows.size()), sender);
    if (!row) return;
    // The total comes from the same function as in the table row, so the two agree. It is blank
    // when either cost is not a number, while the separate costs still appear as received.
    presentDetailPopup(*this, heading,
                       {{{"Source", rowValue(*row, "source")},
                         {"Total Register Cost", totalRegisterCost(*row)},
                         {"Left Register Cost", rowValue(*row, "left_cost")},
                         {"Left Register Count", rowValue(*row, "left_count")},
                         {"Right Register Cost", rowValue(*row, "right_cost")},
                         {"Right Register Count", rowValue(*row, "right_count")}}});
}

void MainPageViewController::pressedTotal(View& sender) {
    openCostPopup("Total", binary_total_table, binary_total_count, sender);
}

void MainPageViewController::pressedWeekly(View& sender) {
    openCostPopup("Weekly", binary_weekly_table, binary_weekly_count, sender);
}

void MainPageViewController::pressedProfit(View& sender) {
    const Row* row =
        home::rowAtTag(binary_profit_table,
                       shownRowCount(binary_profit_count, binary_profit_table.size()), sender);
    if (!row) return;
    // The table row shows the amount and the date; "detail" is shown in this popup alone.
    presentDetailPopup(*this, "Last Profit",
                       {{{"Date and Time", rowValue(*row, "date")},
                         {"Amount", rowValue(*row, "amount")},
                         {"Detail", rowValue(*row, "detail")},
                         {"", ""},
                         {"", ""},
                         {"", ""}}});
}
