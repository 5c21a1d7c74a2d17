#pragma once

#include <memory>
#include <utility>

#include "app/api/PlanPayment.h"

// "profile_plan_right_set": activates the binary plan for the right hand and places the members of
// the right list.
struct PlanRightSetSend : PlanSetSend {
    PlanRightSetSend(PlanPayment payment, RowList users)
        : PlanSetSend("profile_plan_right_set", std::move(payment), std::move(users)) {}
};

struct PlanRightSetReceived : PlanReplyRecord {};

struct PlanRightSetApi {
    // The screen receives the reply through its deliverPlanRightSetReply and
    // handlePlanRightSetReply.
    template <class Screen>
    void request(const PlanRightSetSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<PlanRightSetReceived>(record.toJson(), std::move(screen),
                                                &Screen::deliverPlanRightSetReply,
                                                &Screen::handlePlanRightSetReply);
    }
};
