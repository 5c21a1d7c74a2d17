#pragma once

#include <string>

#include "app/api/PlanBinarySetApi.h"
#include "app/plans/HandActivationScreen.h"

// Sets the binary plan, placing the members of the binary list.
class SetBinaryViewController : public HandActivationScreen {
  public:
    SetBinaryViewController();
    std::string className() const override { return "SetBinaryViewController"; }

    void sendPlanBinarySet();
    void deliverPlanBinarySetReply(PlanBinarySetReceived reply);
    void handlePlanBinarySetReply(const PlanBinarySetReceived& reply);

  protected:
    void sendPlanRequest() override { sendPlanBinarySet(); }
};
