/*
 * Binds the shared upgrade form to the left hand's operation: the base's send button calls the
 * sendPlanRequest override, and the deliver and handle pair takes the reply back.
 */
#pragma once

#include <string>

#include "app/api/PlanLeftUpgradeApi.h"
#include "app/plans/PlanUpgradeScreen.h"

// Upgrades the binary plan of the left hand.
class UpgradeLeftViewController : public PlanUpgradeScreen {
  public:
    UpgradeLeftViewController();
    std::string className() const override { return "UpgradeLeftViewController"; }

    void sendPlanLeftUpgrade();
    void deliverPlanLeftUpgradeReply(PlanLeftUpgradeReceived reply);
    void handlePlanLeftUpgradeReply(const PlanLeftUpgradeReceived& reply);

  protected:
    void sendPlanRequest() override { sendPlanLeftUpgrade(); }
};
