#pragma once

#include <string>

#include "app/api/PlanNormalApi.h"
#include "app/plans/PlanUpgradeScreen.h"

// Increases the registration cost of the normal plan.
class IncreaseRegViewController : public PlanUpgradeScreen {
  public:
    IncreaseRegViewController();
    std::string className() const override { return "IncreaseRegViewController"; }

    // This screen's information button sends this action, not btnGetInformationClick.
    void getInformationClick(platform::View&) { sendSendApproval(); }

    void sendPlanNormal();
    void deliverPlanNormalReply(PlanNormalReceived reply);
    void handlePlanNormalReply(const PlanNormalReceived& reply);

  protected:
    void sendPlanRequest() override { sendPlanNormal(); }
};
