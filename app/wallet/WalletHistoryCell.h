#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

// A row of a wallet history: two title and value pairs and two buttons that open the row's
// details. The screens fill the rows; the cells add no behaviour.
class WalletHistoryCell : public platform::TableViewCell {
  public:
    std::shared_ptr<platform::Button> btnMore;
    std::shared_ptr<platform::Button> btnDetail2;
    std::shared_ptr<platform::Button> btnDetail1;
    std::shared_ptr<platform::Button> btnTitle2;
    std::shared_ptr<platform::Button> btnTitle1;
    std::shared_ptr<platform::View> viewHolder;
    std::shared_ptr<platform::Button> btnPurpleIcon;
};

// The withdrawal history's row ("withdrawalHistoryCell").
class WithdrawalTableViewCell : public WalletHistoryCell {};

// The transfer history's row ("sendTableCell").
class SendTableViewCell : public WalletHistoryCell {};
