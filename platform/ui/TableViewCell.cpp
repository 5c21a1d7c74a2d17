/*
 * Defines the two constructors; the frame one forwards to ReusableView.
 */
#include "platform/ui/TableViewCell.h"

namespace platform {

TableViewCell::TableViewCell() = default;

TableViewCell::TableViewCell(Rect frame) : ReusableView(frame) {}

}  // namespace platform
