#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

// One further picture of a shop item.
class DetailShopCollectionViewCell : public platform::CollectionViewCell {
  public:
    using platform::CollectionViewCell::CollectionViewCell;

    std::shared_ptr<platform::ImageView> imageViewDetaill;

    // The address of the picture the cell shows now (a read for an earlier item is dropped).
    std::string pictureAddress;
};
