#pragma once

#include <memory>
#include <string>

#include "app/screen/PairRowCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

// A row of a wallet history: two title and value pairs and two buttons that open the row's
// details. The screens fill the rows; the cells add no behaviour.
class WalletHistoryCell : public PairRowCell {};

// The withdrawal history's row ("withdrawalHistoryCell").
class WithdrawalTableViewCell : public WalletHistoryCell {};

// The transfer history's row ("sendTableCell").
class SendTableViewCell : public WalletHistoryCell {};
