/*
 * Binds the shared upgrade form to the right hand's operation: the base's send button calls the
 * sendPlanRequest override, and the deliver and handle pair takes the reply back.
 */
#pragma once

#include <string>

#include "app/api/PlanRightUpgradeApi.h"
#include "app/plans/PlanUpgradeScreen.h"

// Upgrades the binary plan of the right hand.
class UpgradeRightViewController : public PlanUpgradeScreen {
  public:
    UpgradeRightViewController();
    std::string className() const override { return "UpgradeRightViewController"; }

    void sendPlanRightUpgrade();
    void deliverPlanRightUpgradeReply(PlanRightUpgradeReceived reply);
    void handlePlanRightUpgradeReply(const PlanRightUpgradeReceived& reply);

  protected:
    void sendPlanRequest() override { sendPlanRightUpgrade(); }
};
