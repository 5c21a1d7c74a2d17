#pragma once

#include "platform/ui/ReusableView.h"

namespace platform {

enum class TableViewCellSelectionStyle { none, blue, gray, standard };

// A table row. Subclasses add their outlets; the scene's prototype factory builds them.
class TableViewCell : public ReusableView {
  public:
    TableViewCell();
    explicit TableViewCell(Rect frame);

    ViewKind kind() const override { return ViewKind::tableCell; }

    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }

  private:
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::standard;
};

}  // namespace platform
