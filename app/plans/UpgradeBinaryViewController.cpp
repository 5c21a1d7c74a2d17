/*
 * Runs the upgrade form on the options of SaveData::binaryPlanSpin. The inherited send button
 * leads to sendPlanBinaryUpgrade, which posts only when takePayment returns a payment; the reply
 * passes through the hand-over to the shared plan handling.
 */
#include "app/plans/UpgradeBinaryViewController.h"

#include <utility>

#include "app/shell/SaveData.h"

UpgradeBinaryViewController::UpgradeBinaryViewController()
    : PlanUpgradeScreen(upgradeForm("Upgrade"), SaveData::binaryPlanSpin) {}

void UpgradeBinaryViewController::sendPlanBinaryUpgrade() {
    if (auto payment = takePayment())
        PlanBinaryUpgradeApi().request(PlanBinaryUpgradeSend(std::move(*payment)),
                                       sharedAs<UpgradeBinaryViewController>());
}

void UpgradeBinaryViewController::deliverPlanBinaryUpgradeReply(PlanBinaryUpgradeReceived reply) {
    handOverReply(&UpgradeBinaryViewController::handlePlanBinaryUpgradeReply, std::move(reply));
}

void UpgradeBinaryViewController::handlePlanBinaryUpgradeReply(
    const PlanBinaryUpgradeReceived& reply) {
    handlePlanReply(reply);
}
