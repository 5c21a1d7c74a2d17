/*
 * Builds the seven plan scenes from shared templates and registers them in the main page
 * storyboard. planFormScene lays out the common form and fills the outlets it is handed.
 * handActivationScene adds a user list to that form and planUpgradeScene adds a cost handler,
 * after which the registered builder attaches what differs, such as the row type or the
 * information action. Outlets are filled from the inside out, so a wrapper may add targets only
 * after planFormScene has returned.
 */
#include <memory>
#include <string>
#include <vector>

#include "app/plans/ActivateLeftViewController.h"
#include "app/plans/ActivateRightViewController.h"
#include "app/plans/IncreaseRegViewController.h"
#include "app/plans/PlanUserTableViewCells.h"
#include "app/plans/SetBinaryViewController.h"
#include "app/plans/UpgradeBinaryViewController.h"
#include "app/plans/UpgradeLeftViewController.h"
#include "app/plans/UpgradeRightViewController.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

namespace {

// Left margin of the form. With the width below it leaves the same 15 on the right of a 375-wide
// screen: 15 + 345 + 15.
constexpr double kPlanFormLeft = 15;
constexpr double kPlanFormWidth = 345;

// The payment ways; the first is paid with a transaction ID and its approval.
const std::vector<std::string> kPlanPaymentWays = {"USDT transfer", "Wallet"};

// The fixed height of 34 is what the callers' top values rely on: a field at 157 ends at 191, and
// the next starts at 196.
std::shared_ptr<TextField> planFormField(View& parent, const std::string& identifier, double top,
                                         const std::string& placeholder) {
    auto field =
        scene::add<TextField>(parent, identifier, {kPlanFormLeft, top, kPlanFormWidth, 34});
    field->setPlaceholder(placeholder);
    return field;
}

// The form every plan scene shares, from the top: the back button and heading, the option
// segment, the pay label, the way segment, the two fields and the information button (under
// the screen's own outlet names); the send button at the bottom. Returns the root.
template <class Screen>
std::shared_ptr<View> planFormScene(const std::shared_ptr<Screen>& c, const std::string& heading,
                                    std::shared_ptr<SegmentedControl>& options,
                                    const std::string& optionsIdentifier,
                                    std::shared_ptr<Button>& information,
                                    const std::string& informationIdentifier,
                                    const std::string& sendTitle) {
    auto root = scene::root();
    auto back = scene::button(*root, "btnBackClick", {10, 20, 60, 30}, "Back");
    // The handler belongs to PlanPaymentScreen, so Screen has to derive from it. The same holds
    // for the send button below.
    back->addTarget(c, "btnBackClick", &PlanPaymentScreen::btnBackClick,
                    ControlEvent::touchUpInside);
    // Marks the button as closing the screen, in addition to the handler attached above.
    back->setClosesScreen(true);
    scene::label(*root, "", {75, 20, 290, 30}, heading, 16);

    // Assigning through the reference fills the caller's outlet, whose name differs between
    // screens. No segments are inserted here, so the control has no options yet when the form is
    // returned. From here down the rows keep a gap of 5: this one ends at 90 and the pay label
    // starts at 95, then ends at 117 with the next row at 122.
    options = scene::add<SegmentedControl>(*root, optionsIdentifier,
                                           {kPlanFormLeft, 60, kPlanFormWidth, 30});
    // Empty until the screen has an amount to show.
    c->youShouldPay =
        scene::label(*root, "youShouldPay", {kPlanFormLeft, 95, kPlanFormWidth, 22}, "");
    c->paymentWaySegment = scene::add<SegmentedControl>(*root, "paymentWaySegment",
                                                        {kPlanFormLeft, 122, kPlanFormWidth, 30});
    // Segment positions follow the order of kPlanPaymentWays, so reordering that list changes what
    // a selected index means.
    for (std::size_t i = 0; i < kPlanPaymentWays.size(); ++i)
        c->paymentWaySegment->insertSegment(kPlanPaymentWays[i], static_cast<int>(i));
    // Must follow the loop, because segment 0 exists only once it has been inserted. The form thus
    // opens on the transfer way, the one the two fields below belong to.
    c->paymentWaySegment->setSelectedSegmentIndex(0);
    c->transactionIdTextField =
        planFormField(*root, "transactionIdTextField", 157, "Transaction ID");
    c->paymentApprovalTextField =
        planFormField(*root, "paymentApprovalTextField", 196, "Payment approval");
    // No target is added here: the handler's name and class vary by screen, so the callers attach
    // it through their own outlet.
    information =
        scene::button(*root, informationIdentifier, {kPlanFormLeft, 235, kPlanFormWidth, 30},
                      "Get payment information");

    // Fixed at y 600, far below the information button that ends at 265. The gap is where the
    // activation scenes put their list; the upgrade scenes leave it empty.
    c->btnIncrease =
        scene::button(*root, "btnIncrease", {kPlanFormLeft, 600, kPlanFormWidth, 44}, sendTitle);
    c->btnIncrease->addTarget(c, "btnIncreaseClick", &PlanPaymentScreen::btnIncreaseClick,
                              ControlEvent::touchUpInside);
    return root;
}

// The hand-assignment row: the member's label over the segment of the list's two hands.
template <class Cell>
void registerPlanUserRow(TableView& table, const std::string& reuseIdentifier,
                         std::shared_ptr<SegmentedControl> Cell::*segment,
                         const std::string& segmentIdentifier, std::shared_ptr<Label> Cell::*label,
                         const std::string& labelIdentifier,
                         const std::vector<std::string>& hands) {
    // Captures by value on purpose: the table can call this factory after registerPlanUserRow has
    // returned, when its reference parameters may no longer be valid. The copies include the
    // identifiers, the hand titles and the two member pointers.
    table.registerCell(reuseIdentifier, [=] {
        // The member pointers let one factory serve three cell classes whose outlets have
        // different names. The views are made without a parent and then added to the content view,
        // so each call yields a cell with its own label and segment.
        auto cell = std::make_shared<Cell>();
        (*cell).*label = makeView<Label>(labelIdentifier, Rect{10, 6, 325, 24});
        (*cell).*segment =
            makeView<SegmentedControl>(segmentIdentifier, Rect{10, 34, 325, 30}, hands);
        cell->contentView()->addSubview((*cell).*label);
        cell->contentView()->addSubview((*cell).*segment);
        return cell;
    });
}

// A hand activation scene: the form with the user list between the information and send
// buttons.
template <class Screen>
std::shared_ptr<View> handActivationScene(const std::shared_ptr<Screen>& c,
                                          const std::string& heading,
                                          const std::string& sendTitle) {
    // The outlets are passed by reference and are set when this call returns, which is why the
    // targets can be added right after it.
    auto root = planFormScene(c, heading, c->upgradeFeeSegment, "upgradeFeeSegment",
                              c->getInformation, "getInformation", sendTitle);
    // Reacts to valueChanged, since the user picks a segment, whereas the buttons use
    // touchUpInside.
    c->upgradeFeeSegment->addTarget(c, "costSegmentChange",
                                    &HandActivationScreen::costSegmentChange,
                                    ControlEvent::valueChanged);
    c->getInformation->addTarget(c, "getInformationClick",
                                 &HandActivationScreen::getInformationClick,
                                 ControlEvent::touchUpInside);
    // Fits between the fixed parts of the form: it starts 10 below the information button's end at
    // 265 and ends at 590, 10 above the send button.
    c->tableView =
        scene::add<TableView>(*root, "tableView", {kPlanFormLeft, 275, kPlanFormWidth, 315});
    // A row needs at least 64, because its segment starts at 34 and is 30 high. Changing the
    // frames in registerPlanUserRow means checking this height too.
    c->tableView->setRowHeight(70);  // four rows in view
    return root;
}

// An upgrade scene: the form alone.
template <class Screen>
std::shared_ptr<View> planUpgradeScene(const std::shared_ptr<Screen>& c, const std::string& heading,
                                       const std::string& sendTitle) {
    // Uses registerCostSegment and getInformationBtn, the upgrade screens' names for what the
    // activation screens call upgradeFeeSegment and getInformation.
    auto root = planFormScene(c, heading, c->registerCostSegment, "registerCostSegment",
                              c->getInformationBtn, "getInformationBtn", sendTitle);
    // Only the segment is wired here. The information button stays without a target because the
    // increase screen uses another handler than the three upgrade screens.
    c->registerCostSegment->addTarget(c, "segmentCostChange", &PlanUpgradeScreen::segmentCostChange,
                                      ControlEvent::valueChanged);
    return root;
}

// Registers one of the screens that share PlanUpgradeScreen's information handler; they differ
// only in class, identifier and heading.
template <class Screen>
void registerPlanUpgradeScene(const std::string& identifier, const std::string& heading) {
    // The heading is captured by value because the stored builder outlives this call and its
    // string argument.
    Storyboard::registerScene<Screen>(
        "MainPageStoryboard", identifier, [heading](const std::shared_ptr<Screen>& c) {
            auto root = planUpgradeScene(c, heading, "Upgrade");
            c->getInformationBtn->addTarget(c, "btnGetInformationClick",
                                            &PlanUpgradeScreen::btnGetInformationClick,
                                            ControlEvent::touchUpInside);
            return root;
        });
}

}  // namespace

// Registers the scenes only; a screen's views are created when its builder is called with a
// controller.
void registerPlanScenes() {
    Storyboard::registerScene<ActivateLeftViewController>(
        "MainPageStoryboard", "ActivateLeft",
        [](const std::shared_ptr<ActivateLeftViewController>& c) {
            auto root = handActivationScene(c, "Activate Binary Plan for Left Hand", "Activate");
            // Has to come after handActivationScene, which creates the table that is dereferenced
            // here. The cell class is deduced from the two member pointers, so both must name the
            // same class.
            registerPlanUserRow(*c->tableView, "leftPlanUserTableCell",
                                &ProfilePlanLeftTableViewCell::segmentHandLeft, "segmentHandLeft",
                                &ProfilePlanLeftTableViewCell::labelSubHand, "labelSubHand",
                                {"Left of left", "Right of left"});
            return root;
        });
    Storyboard::registerScene<ActivateRightViewController>(
        "MainPageStoryboard", "ActivateRight",
        [](const std::shared_ptr<ActivateRightViewController>& c) {
            auto root = handActivationScene(c, "Activate Binary Plan for Right Hand", "Activate");
            // The hand titles are in segment order, so index 0 stands for the left side below the
            // right hand and index 1 for the right side.
            registerPlanUserRow(*c->tableView, "RightPlanUserTableCell",
                                &ProfilePlanRightTableViewCell::segmentHandRight,
                                "segmentHandRight",
                                &ProfilePlanRightTableViewCell::labelUserHandRight,
                                "labelUserHandRight", {"Left of right", "Right of right"});
            return root;
        });
    Storyboard::registerScene<SetBinaryViewController>(
        "MainPageStoryboard", "SetBinary", [](const std::shared_ptr<SetBinaryViewController>& c) {
            auto root = handActivationScene(c, "Set Binary Plan", "Set");
            // With no parent hand chosen by the scene, the titles are plain sides, again with left
            // at index 0.
            registerPlanUserRow(*c->tableView, "binaryPanUserTableCell",
                                &ProfilePlanTableViewCell::segmentHand, "segmentHand",
                                &ProfilePlanTableViewCell::labelSubHand, "labelSubHand",
                                {"Left", "Right"});
            return root;
        });

    registerPlanUpgradeScene<UpgradeLeftViewController>("UpgradeLeft",
                                                        "Upgrade Binary Plan For Left Hand");
    registerPlanUpgradeScene<UpgradeRightViewController>("UpgradeRight",
                                                         "Upgrade Binary Plan For Right Hand");
    registerPlanUpgradeScene<UpgradeBinaryViewController>("UpgradeBinary", "Upgrade Binary Plan");
    // Registered apart from the three upgrades because its information button calls a handler of
    // its own class, and its send button reads Increase.
    Storyboard::registerScene<IncreaseRegViewController>(
        "MainPageStoryboard", "increase", [](const std::shared_ptr<IncreaseRegViewController>& c) {
            auto root = planUpgradeScene(c, "Increase Register Cost", "Increase");
            c->getInformationBtn->addTarget(c, "getInformationClick",
                                            &IncreaseRegViewController::getInformationClick,
                                            ControlEvent::touchUpInside);
            return root;
        });
}
