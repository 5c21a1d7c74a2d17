/*
 * Runs the upgrade form on the options of SaveData::rightPlanSpin. Nothing is posted when
 * takePayment returns no payment; otherwise the reply comes back to this screen and is handed over
 * to the shared plan handling.
 */
#include "app/plans/UpgradeRightViewController.h"

#include <utility>

#include "app/shell/SaveData.h"

UpgradeRightViewController::UpgradeRightViewController()
    : PlanUpgradeScreen(upgradeForm("Upgrade"), SaveData::rightPlanSpin) {}

void UpgradeRightViewController::sendPlanRightUpgrade() {
    if (auto payment = takePayment())
        PlanRightUpgradeApi().request(PlanRightUpgradeSend(std::move(*payment)),
                                      sharedAs<UpgradeRightViewController>());
}

void UpgradeRightViewController::deliverPlanRightUpgradeReply(PlanRightUpgradeReceived reply) {
    handOverReply(&UpgradeRightViewController::handlePlanRightUpgradeReply, std::move(reply));
}

void UpgradeRightViewController::handlePlanRightUpgradeReply(
    const PlanRightUpgradeReceived& reply) {
    handlePlanReply(reply);
}
