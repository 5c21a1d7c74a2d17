/*
 * Defines the two cell constructors; the second hands its frame to ReusableView.
 */
#include "platform/ui/CollectionViewCell.h"

namespace platform {

CollectionViewCell::CollectionViewCell() = default;

CollectionViewCell::CollectionViewCell(Rect frame) : ReusableView(frame) {}

}  // namespace platform
