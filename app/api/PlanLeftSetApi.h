#pragma once

#include <memory>
#include <utility>

#include "app/api/PlanPayment.h"

// "profile_plan_left_set": activates the binary plan for the left hand and places the members of
// the left list.
struct PlanLeftSetSend : PlanSetSend {
    PlanLeftSetSend(PlanPayment payment, RowList users)
        : PlanSetSend("profile_plan_left_set", std::move(payment), std::move(users)) {}
};

struct PlanLeftSetReceived : PlanReplyRecord {};

struct PlanLeftSetApi {
    // The screen receives the reply through its deliverPlanLeftSetReply and handlePlanLeftSetReply.
    template <class Screen>
    void request(const PlanLeftSetSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<PlanLeftSetReceived>(record.toJson(), std::move(screen),
                                               &Screen::deliverPlanLeftSetReply,
                                               &Screen::handlePlanLeftSetReply);
    }
};
