#pragma once

#include <memory>
#include <utility>

#include "app/api/PlanPayment.h"

// "profile_plan_right_upgrade": upgrades the binary plan of the right hand.
struct PlanRightUpgradeSend : PlanPaymentSend {
    explicit PlanRightUpgradeSend(PlanPayment payment)
        : PlanPaymentSend("profile_plan_right_upgrade", std::move(payment)) {}
};

struct PlanRightUpgradeReceived : PlanReplyRecord {};

struct PlanRightUpgradeApi {
    // The screen receives the reply through its deliverPlanRightUpgradeReply and
    // handlePlanRightUpgradeReply.
    template <class Screen>
    void request(const PlanRightUpgradeSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<PlanRightUpgradeReceived>(record.toJson(), std::move(screen),
                                                    &Screen::deliverPlanRightUpgradeReply,
                                                    &Screen::handlePlanRightUpgradeReply);
    }
};
