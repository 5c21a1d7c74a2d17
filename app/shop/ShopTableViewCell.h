#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the shop: the item's picture, title, size, cost and check mark, and the button
// that opens the item. The screen fills it.
class ShopTableViewCell : public platform::TableViewCell {
  public:
    using platform::TableViewCell::TableViewCell;

    std::shared_ptr<platform::ImageView> imageViewCheck;
    std::shared_ptr<platform::ImageView> imageViewImage;
    std::shared_ptr<platform::Label> labelSize;
    std::shared_ptr<platform::Label> labelCost;
    std::shared_ptr<platform::Label> labelTitle;
    std::shared_ptr<platform::View> viewHolderInner;
    std::shared_ptr<platform::View> viewHolderMain;
    std::shared_ptr<platform::Button> btnClick;

    // The picture address of the row the cell shows now (a read for an earlier row is dropped).
    std::string pictureAddress;
};
