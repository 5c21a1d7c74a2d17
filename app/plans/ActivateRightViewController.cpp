/*
 * Sends the right hand's plan request with the payment and the member list, and passes the reply
 * to the shared plan handling.
 */
#include "app/plans/ActivateRightViewController.h"

#include <utility>

#include "app/shell/SaveData.h"

// With 5 as first hand, segment 0 stands for hand 5 and segment 1 for hand 6.
ActivateRightViewController::ActivateRightViewController()
    : HandActivationScreen(activationForm("Activate"), SaveData::rightPlanSpin,
                           SaveData::rightUserList, "RightPlanUserTableCell", 5) {}

void ActivateRightViewController::sendPlanRightSet() {
    if (auto payment = takePayment())
        PlanRightSetApi().request(PlanRightSetSend(std::move(*payment), userList),
                                  sharedAs<ActivateRightViewController>());
}

void ActivateRightViewController::deliverPlanRightSetReply(PlanRightSetReceived reply) {
    handOverReply(&ActivateRightViewController::handlePlanRightSetReply, std::move(reply));
}

void ActivateRightViewController::handlePlanRightSetReply(const PlanRightSetReceived& reply) {
    handlePlanReply(reply);
}
