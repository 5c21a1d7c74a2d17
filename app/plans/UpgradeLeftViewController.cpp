/*
 * Runs the upgrade form on the options of SaveData::leftPlanSpin. A payment that takePayment lets
 * through is posted with this screen as the receiver, and the reply is handed over to the shared
 * plan handling.
 */
#include "app/plans/UpgradeLeftViewController.h"

#include <utility>

#include "app/shell/SaveData.h"

UpgradeLeftViewController::UpgradeLeftViewController()
    : PlanUpgradeScreen(upgradeForm("Upgrade"), SaveData::leftPlanSpin) {}

void UpgradeLeftViewController::sendPlanLeftUpgrade() {
    if (auto payment = takePayment())
        PlanLeftUpgradeApi().request(PlanLeftUpgradeSend(std::move(*payment)),
                                     sharedAs<UpgradeLeftViewController>());
}

void UpgradeLeftViewController::deliverPlanLeftUpgradeReply(PlanLeftUpgradeReceived reply) {
    handOverReply(&UpgradeLeftViewController::handlePlanLeftUpgradeReply, std::move(reply));
}

void UpgradeLeftViewController::handlePlanLeftUpgradeReply(const PlanLeftUpgradeReceived& reply) {
    handlePlanReply(reply);
}
