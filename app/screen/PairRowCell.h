#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

// The row the lists of amounts share (statistics, profits, withdrawals, transfers, sub-members):
// an icon, two title and value pairs and a "more" button in a holder. The screens fill the rows
// and wire what a tap does.
class PairRowCell : public platform::TableViewCell {
  public:
    std::shared_ptr<platform::Button> btnMore;
    std::shared_ptr<platform::Button> btnDetail2;
    std::shared_ptr<platform::Button> btnDetail1;
    std::shared_ptr<platform::Button> btnTitle2;
    std::shared_ptr<platform::Button> btnTitle1;
    std::shared_ptr<platform::View> viewHolder;
    std::shared_ptr<platform::Button> btnPurpleIcon;
};
