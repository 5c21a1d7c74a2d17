/*
 * Holds the views of one message row, which SupportViewController::cellForRowAt sets afresh when
 * it dequeues the cell.
 */
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A message of the support conversation. The screen fills it.
class SupportTableViewCell : public platform::TableViewCell {
  public:
    using platform::TableViewCell::TableViewCell;

    std::shared_ptr<platform::Label> labelDate;
    // Its tag is the row number, and SupportViewController::pressed finds the message by that tag.
    std::shared_ptr<platform::Button> btnAttach;
    std::shared_ptr<platform::Label> labelTextMesaage;
    std::shared_ptr<platform::ImageView> iconRead;
    std::shared_ptr<platform::Label> labelSender;
    std::shared_ptr<platform::View> mainViewSupport;
};
