#pragma once

#include <memory>

#include "platform/ui/Geometry.h"

namespace platform {

class ListView;

enum class ScrollDirection { vertical, horizontal };

// Places a collection's items in lines: left to right wrapping downwards (vertical), or top
// to bottom wrapping rightwards (horizontal). Changing it lays the collection out again.
class CollectionViewFlowLayout {
  public:
    CollectionViewFlowLayout() = default;

    Size itemSize() const { return itemSize_; }
    void setItemSize(Size size);
    ScrollDirection scrollDirection() const { return direction_; }
    void setScrollDirection(ScrollDirection direction);
    double minimumLineSpacing() const { return lineSpacing_; }
    void setMinimumLineSpacing(double spacing);
    double minimumInteritemSpacing() const { return interitemSpacing_; }
    void setMinimumInteritemSpacing(double spacing);
    EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(EdgeInsets insets);

  private:
    friend class CollectionView;
    void invalidate();

    Size itemSize_{50, 50};
    ScrollDirection direction_ = ScrollDirection::vertical;
    double lineSpacing_ = 10;
    double interitemSpacing_ = 10;
    EdgeInsets sectionInset_;
    ListView* collection_ = nullptr;  // the collection owns the layout and clears this when it goes
};

}  // namespace platform
