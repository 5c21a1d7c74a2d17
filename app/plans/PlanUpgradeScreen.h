#pragma once

#include <memory>
#include <string>

#include "app/plans/PlanPaymentScreen.h"

// The plan payment form alone: upgrading a hand's or the binary plan, and increasing the
// registration cost.
class PlanUpgradeScreen : public PlanPaymentScreen {
  public:
    // The form of these screens: the checks run whatever the option's cost.
    static Form upgradeForm(std::string repliedTitle);

    void segmentCostChange(platform::View&);
    void btnGetInformationClick(platform::View&);

    // Outlets of the form's option segment and information button.
    std::shared_ptr<platform::SegmentedControl> registerCostSegment;
    std::shared_ptr<platform::Button> getInformationBtn;

  protected:
    using PlanPaymentScreen::PlanPaymentScreen;

    platform::SegmentedControl& optionSegment() const override { return *registerCostSegment; }
    platform::Button& informationButton() const override { return *getInformationBtn; }
};
