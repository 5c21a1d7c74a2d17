/*
 * Both screens do nothing but dismiss themselves on their back button.
 */
#include "app/home/WalletPlaceholders.h"

void WithdrawalViewController::btnBackClick(platform::View&) {
    dismiss(true);
}

void SendViewController::btnBackClick(platform::View&) {
    dismiss(true);
}
