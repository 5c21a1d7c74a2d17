#pragma once

#include "platform/ui/ReusableView.h"

namespace platform {

// An item of a collection. Subclasses add their outlets; the scene's prototype factory
// builds them.
class CollectionViewCell : public ReusableView {
  public:
    CollectionViewCell();
    explicit CollectionViewCell(Rect frame);

    ViewKind kind() const override { return ViewKind::collectionCell; }
};

}  // namespace platform
