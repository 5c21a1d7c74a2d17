#pragma once

#include <string>

#include "app/api/PlanRightSetApi.h"
#include "app/plans/HandActivationScreen.h"

// Activates the binary plan for the right hand, placing the members of the right list.
class ActivateRightViewController : public HandActivationScreen {
  public:
    ActivateRightViewController();
    std::string className() const override { return "ActivateRightViewController"; }

    void sendPlanRightSet();
    void deliverPlanRightSetReply(PlanRightSetReceived reply);
    void handlePlanRightSetReply(const PlanRightSetReceived& reply);

  protected:
    void sendPlanRequest() override { sendPlanRightSet(); }
};
