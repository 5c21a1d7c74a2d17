#pragma once

#include <memory>
#include <utility>

#include "app/api/PlanPayment.h"

// "profile_plan_binary_set": sets the binary plan and places the members of the binary list.
struct PlanBinarySetSend : PlanSetSend {
    PlanBinarySetSend(PlanPayment payment, RowList users)
        : PlanSetSend("profile_plan_binary_set", std::move(payment), std::move(users)) {}
};

struct PlanBinarySetReceived : PlanReplyRecord {};

struct PlanBinarySetApi {
    // The screen receives the reply through its deliverPlanBinarySetReply and
    // handlePlanBinarySetReply.
    template <class Screen>
    void request(const PlanBinarySetSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<PlanBinarySetReceived>(record.toJson(), std::move(screen),
                                                 &Screen::deliverPlanBinarySetReply,
                                                 &Screen::handlePlanBinarySetReply);
    }
};
