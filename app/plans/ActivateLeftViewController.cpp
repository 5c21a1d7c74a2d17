/*
 * Sends the left hand's plan request with the payment and the member list, and passes the reply to
 * the shared plan handling.
 */
#include "app/plans/ActivateLeftViewController.h"

#include <utility>

#include "app/shell/SaveData.h"

// With 3 as first hand, segment 0 stands for hand 3 and segment 1 for hand 4.
ActivateLeftViewController::ActivateLeftViewController()
    : HandActivationScreen(activationForm("Activate"), SaveData::leftPlanSpin,
                           SaveData::leftUserList, "leftPlanUserTableCell", 3) {}

void ActivateLeftViewController::sendPlanLeftSet() {
    if (auto payment = takePayment())
        PlanLeftSetApi().request(PlanLeftSetSend(std::move(*payment), userList),
                                 sharedAs<ActivateLeftViewController>());
}

void ActivateLeftViewController::deliverPlanLeftSetReply(PlanLeftSetReceived reply) {
    handOverReply(&ActivateLeftViewController::handlePlanLeftSetReply, std::move(reply));
}

void ActivateLeftViewController::handlePlanLeftSetReply(const PlanLeftSetReceived& reply) {
    handlePlanReply(reply);
}
