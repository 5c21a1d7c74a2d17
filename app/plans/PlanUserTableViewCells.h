/*
 * Gives the hand-assignment lists one way to reach a row's controls. Code that holds a
 * PlanUserTableViewCell can read the chosen hand and set the label without knowing which list the
 * row belongs to. The accessors dereference the outlets, so both must be connected before a row is
 * used.
 */
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableViewCell.h"

// The rows of the hand-assignment lists: a member's label and the segment that chooses the
// member's hand. Each list's cell names its two outlets its own way.
class PlanUserTableViewCell : public platform::TableViewCell {
  public:
    virtual platform::SegmentedControl& handSegment() const = 0;
    virtual platform::Label& userLabel() const = 0;
};

// The outlet names differ in pattern between the cells: the label here is labelSubHand, as in
// ProfilePlanTableViewCell, while the right list has labelUserHandRight.
class ProfilePlanLeftTableViewCell : public PlanUserTableViewCell {
  public:
    platform::SegmentedControl& handSegment() const override { return *segmentHandLeft; }
    platform::Label& userLabel() const override { return *labelSubHand; }

    std::shared_ptr<platform::SegmentedControl> segmentHandLeft;
    std::shared_ptr<platform::Label> labelSubHand;
};

class ProfilePlanRightTableViewCell : public PlanUserTableViewCell {
  public:
    platform::SegmentedControl& handSegment() const override { return *segmentHandRight; }
    platform::Label& userLabel() const override { return *labelUserHandRight; }

    std::shared_ptr<platform::SegmentedControl> segmentHandRight;
    std::shared_ptr<platform::Label> labelUserHandRight;
};

class ProfilePlanTableViewCell : public PlanUserTableViewCell {
  public:
    platform::SegmentedControl& handSegment() const override { return *segmentHand; }
    platform::Label& userLabel() const override { return *labelSubHand; }

    std::shared_ptr<platform::SegmentedControl> segmentHand;
    std::shared_ptr<platform::Label> labelSubHand;
};
