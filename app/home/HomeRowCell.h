#pragma once

#include <memory>

#include "app/screen/PairRowCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the home tables: a title row ("titleTable") or a data row ("purpleIconTable") of
// two title/value pairs between an icon and "more". The screen wires what a tap does.
class HomeRowCell : public PairRowCell {
  public:
    std::shared_ptr<platform::Label> titleTable;
};
