/*
 * Supplies the form texts of the upgrade screens and ties their two outlets to the shared pay
 * label and information mail.
 */
#include "app/plans/PlanUpgradeScreen.h"

using namespace platform;

PlanPaymentScreen::Form PlanUpgradeScreen::upgradeForm(std::string repliedTitle) {
    // Filled by position, so the order must follow Form's fields.
    return {"Transaction ID not entered!",
            "Payment approval not entered!",
            false,
            "Loading ...",
            std::move(repliedTitle),
            kUpgradeTag};
}

void PlanUpgradeScreen::segmentCostChange(View&) {
    showAmountToPay();
}

void PlanUpgradeScreen::btnGetInformationClick(View&) {
    sendSendApproval();
}
