#pragma once

#include <memory>
#include <utility>

#include "app/api/PlanPayment.h"

// "profile_plan_left_upgrade": upgrades the binary plan of the left hand.
struct PlanLeftUpgradeSend : PlanPaymentSend {
    explicit PlanLeftUpgradeSend(PlanPayment payment)
        : PlanPaymentSend("profile_plan_left_upgrade", std::move(payment)) {}
};

struct PlanLeftUpgradeReceived : PlanReplyRecord {};

struct PlanLeftUpgradeApi {
    // The screen receives the reply through its deliverPlanLeftUpgradeReply and
    // handlePlanLeftUpgradeReply.
    template <class Screen>
    void request(const PlanLeftUpgradeSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<PlanLeftUpgradeReceived>(record.toJson(), std::move(screen),
                                                   &Screen::deliverPlanLeftUpgradeReply,
                                                   &Screen::handlePlanLeftUpgradeReply);
    }
};
