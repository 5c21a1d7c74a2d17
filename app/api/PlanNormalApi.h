#pragma once

#include <memory>
#include <utility>

#include "app/api/PlanPayment.h"

// "profile_plan_normal": increases the registration cost of the normal plan.
struct PlanNormalSend : PlanPaymentSend {
    explicit PlanNormalSend(PlanPayment payment)
        : PlanPaymentSend("profile_plan_normal", std::move(payment)) {}
};

struct PlanNormalReceived : PlanReplyRecord {};

struct PlanNormalApi {
    // The screen receives the reply through its deliverPlanNormalReply and handlePlanNormalReply.
    template <class Screen>
    void request(const PlanNormalSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<PlanNormalReceived>(record.toJson(), std::move(screen),
                                              &Screen::deliverPlanNormalReply,
                                              &Screen::handlePlanNormalReply);
    }
};
