/*
 * Ties the shared plan payment body to the binary upgrade request type and routes the reply to two
 * methods of the calling screen.
 */
#pragma once

#include <memory>
#include <utility>

#include "app/api/PlanPayment.h"

// "profile_plan_binary_upgrade": upgrades the binary plan.
struct PlanBinaryUpgradeSend : PlanPaymentSend {
    explicit PlanBinaryUpgradeSend(PlanPayment payment)
        : PlanPaymentSend("profile_plan_binary_upgrade", std::move(payment)) {}
};

// Adds no fields, but is its own type so that the screen's methods can name this reply in their
// signatures.
struct PlanBinaryUpgradeReceived : PlanReplyRecord {};

struct PlanBinaryUpgradeApi {
    // The screen receives the reply through its deliverPlanBinaryUpgradeReply and
    // handlePlanBinaryUpgradeReply.
    template <class Screen>
    void request(const PlanBinaryUpgradeSend& record, std::shared_ptr<Screen> screen) const {
        // toJson here is the one inherited from PlanPaymentSend, so the body has no "user" list.
        envelope::request<PlanBinaryUpgradeReceived>(record.toJson(), std::move(screen),
                                                     &Screen::deliverPlanBinaryUpgradeReply,
                                                     &Screen::handlePlanBinaryUpgradeReply);
    }
};
