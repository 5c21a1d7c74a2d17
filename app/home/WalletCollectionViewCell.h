#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"

// The main page's three cards, one class for all; each prototype connects its own outlets.
class WalletCollectionViewCell : public platform::CollectionViewCell {
  public:
    // Wallet card ("walletCell").
    std::shared_ptr<platform::View> viewHolder;
    std::shared_ptr<platform::Label> labelAmount;
    std::shared_ptr<platform::Button> btnLeft;
    std::shared_ptr<platform::Button> btnRight;
    // Invited-users card ("invitedCell").
    std::shared_ptr<platform::View> viewHolderInvite;
    std::shared_ptr<platform::Label> labelUserCount;
    std::shared_ptr<platform::Button> btnDetail;
    // Affiliate card ("affiliateCell").
    std::shared_ptr<platform::View> viewHolderAffiliate;
    std::shared_ptr<platform::Button> btnCopy;
    std::shared_ptr<platform::TextField> textfiledAffiliate;
    std::shared_ptr<platform::SegmentedControl> segmentAffiliate;
};
