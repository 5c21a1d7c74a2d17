/*
 * Lists members with a segment each for choosing a hand. The saved list is copied at loading,
 * cells are drawn from that copy, and a changed segment writes its hand back into it. The
 * segment's tag carries the row index between drawing and change.
 */
#include "app/plans/HandActivationScreen.h"

#include <charconv>

#include "app/plans/PlanUserTableViewCells.h"

using namespace platform;

PlanPaymentScreen::Form HandActivationScreen::activationForm(std::string repliedTitle) {
    return {"Transaction ID can not be empty!",
            "Payment approval can not be empty!",
            true,
            "Loading...",
            std::move(repliedTitle),
            kActivationTag};
}

void HandActivationScreen::viewDidLoad() {
    // A copy, so choices made here do not alter the saved list.
    userList = savedUsers_;
    PlanPaymentScreen::viewDidLoad();
    tableView->setDataSource(sharedAs<TableViewDataSource>());
}

void HandActivationScreen::costSegmentChange(View&) {
    showAmountToPay();
}

void HandActivationScreen::getInformationClick(View&) {
    sendSendApproval();
}

void HandActivationScreen::segmentChangeWithSender(SegmentedControl& sender) {
    const auto row = sender.tag();
    // The tag is checked against the present list, since it indexes userList directly below.
    if (row < 0 || row >= static_cast<std::int64_t>(userList.size())) return;
    // Stored as text: with first hand 3, segment 1 becomes "4".
    userList[row]["hand"] = std::to_string(sender.selectedSegmentIndex() + firstHand_);
}

int HandActivationScreen::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(userList.size());
}

std::shared_ptr<TableViewCell> HandActivationScreen::cellForRowAt(TableView& table,
                                                                  const IndexPath& indexPath) {
    auto cell = table.dequeue<PlanUserTableViewCell>(reuseIdentifier_, indexPath);
    const Row& user = userList.at(indexPath.row);
    cell->userLabel().setText("Set " + rowValue(user, "id") + " (" + rowValue(user, "name") +
                              ") in Hand");
    SegmentedControl& segment = cell->handSegment();
    segment.setTag(indexPath.row);
    // A reused cell shows its own row's hand, not the one it showed before.
    const std::string& hand = rowValue(user, "hand");
    int value = 0;
    auto [end, error] = std::from_chars(hand.data(), hand.data() + hand.size(), value);
    // The whole text must be a number: "4x" stops early and counts as no hand.
    const bool whole = error == std::errc() && end == hand.data() + hand.size() && !hand.empty();
    // With first hand 3, "4" selects segment 1, while "2" or an empty text selects none.
    segment.setSelectedSegmentIndex(whole && value >= firstHand_ ? value - firstHand_
                                                                 : SegmentedControl::noSegment);
    segment.addTarget(sharedAs<HandActivationScreen>(), "segmentChangeWithSender",
                      &HandActivationScreen::segmentChangeWithSender, ControlEvent::valueChanged);
    return cell;
}
