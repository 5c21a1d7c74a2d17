/*
 * Runs the "increase" plan form on the options of SaveData::normalPlanSpin. The inherited send
 * button reaches sendPlanNormal through sendPlanRequest; the reply is handed over to a handler
 * that leaves its handling to the base.
 */
#include "app/plans/IncreaseRegViewController.h"

#include <utility>

#include "app/shell/SaveData.h"

IncreaseRegViewController::IncreaseRegViewController()
    : PlanUpgradeScreen(upgradeForm("Increase"), SaveData::normalPlanSpin) {}

void IncreaseRegViewController::sendPlanNormal() {
    // takePayment has already set the busy title and marked the plan request as out, so a payment
    // it returns has to be posted.
    if (auto payment = takePayment())
        PlanNormalApi().request(PlanNormalSend(std::move(*payment)),
                                sharedAs<IncreaseRegViewController>());
}

void IncreaseRegViewController::deliverPlanNormalReply(PlanNormalReceived reply) {
    handOverReply(&IncreaseRegViewController::handlePlanNormalReply, std::move(reply));
}

void IncreaseRegViewController::handlePlanNormalReply(const PlanNormalReceived& reply) {
    handlePlanReply(reply);
}
