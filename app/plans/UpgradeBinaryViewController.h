/*
 * Binds the shared upgrade form to the binary upgrade operation: the base's send button calls the
 * sendPlanRequest override, and the deliver and handle pair takes the reply back.
 */
#pragma once

#include <string>

#include "app/api/PlanBinaryUpgradeApi.h"
#include "app/plans/PlanUpgradeScreen.h"

// Upgrades the binary plan.
class UpgradeBinaryViewController : public PlanUpgradeScreen {
  public:
    UpgradeBinaryViewController();
    std::string className() const override { return "UpgradeBinaryViewController"; }

    void sendPlanBinaryUpgrade();
    void deliverPlanBinaryUpgradeReply(PlanBinaryUpgradeReceived reply);
    void handlePlanBinaryUpgradeReply(const PlanBinaryUpgradeReceived& reply);

  protected:
    void sendPlanRequest() override { sendPlanBinaryUpgrade(); }
};
