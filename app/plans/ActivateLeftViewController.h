#pragma once

#include <string>

#include "app/api/PlanLeftSetApi.h"
#include "app/plans/HandActivationScreen.h"

// Activates the binary plan for the left hand, placing the members of the left list.
class ActivateLeftViewController : public HandActivationScreen {
  public:
    ActivateLeftViewController();
    std::string className() const override { return "ActivateLeftViewController"; }

    void sendPlanLeftSet();
    void deliverPlanLeftSetReply(PlanLeftSetReceived reply);
    void handlePlanLeftSetReply(const PlanLeftSetReceived& reply);

  protected:
    void sendPlanRequest() override { sendPlanLeftSet(); }
};
