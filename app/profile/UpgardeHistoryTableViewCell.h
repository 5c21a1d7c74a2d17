#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

// One row of the upgrade history: amount and date, and two icons; any of its buttons opens
// the row's detail.
class UpgardeHistoryTableViewCell : public platform::TableViewCell {
  public:
    std::shared_ptr<platform::TableView> tableViewProfileProfile;  // read by nothing
    std::shared_ptr<platform::Button> btnDetail1Upgrade;
    std::shared_ptr<platform::Button> btnTitle1Upgarde;
    std::shared_ptr<platform::Button> btnDetail2Upgrade;
    std::shared_ptr<platform::Button> btnTitle2Upgrade;
    std::shared_ptr<platform::Button> btnmoreIconUpgrade;
    std::shared_ptr<platform::Button> purpleIconUpgrade;
    std::shared_ptr<platform::View> mainViewTableView;
};
