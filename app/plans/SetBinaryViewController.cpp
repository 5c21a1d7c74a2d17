/*
 * Runs the activation form for the binary plan, with its options and its members taken from
 * SaveData. The send button arrives at sendPlanBinarySet, which joins the checked payment with
 * userList, and the reply ends in the shared plan handling.
 */
#include "app/plans/SetBinaryViewController.h"

#include <utility>

#include "app/shell/SaveData.h"

SetBinaryViewController::SetBinaryViewController()
    : HandActivationScreen(activationForm("Upgrade"), SaveData::binaryPlanSpin,
                           SaveData::binaryUserList, "binaryPanUserTableCell", 1) {}

void SetBinaryViewController::sendPlanBinarySet() {
    if (auto payment = takePayment())
        PlanBinarySetApi().request(PlanBinarySetSend(std::move(*payment), userList),
                                   sharedAs<SetBinaryViewController>());
}

void SetBinaryViewController::deliverPlanBinarySetReply(PlanBinarySetReceived reply) {
    handOverReply(&SetBinaryViewController::handlePlanBinarySetReply, std::move(reply));
}

void SetBinaryViewController::handlePlanBinarySetReply(const PlanBinarySetReceived& reply) {
    handlePlanReply(reply);
}
