#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the home tables: a title row ("titleTable") or a data row ("purpleIconTable") of
// two title/value pairs between an icon and "more". The screen wires what a tap does.
class HomeRowCell : public platform::TableViewCell {
  public:
    std::shared_ptr<platform::Button> btnMore;
    std::shared_ptr<platform::Button> btnDetail2;
    std::shared_ptr<platform::Button> btnDetail1;
    std::shared_ptr<platform::Button> btnTitle2;
    std::shared_ptr<platform::Button> btnTitle1;
    std::shared_ptr<platform::View> viewHolder;
    std::shared_ptr<platform::Button> btnPurpleIcon;
    std::shared_ptr<platform::Label> titleTable;
};
