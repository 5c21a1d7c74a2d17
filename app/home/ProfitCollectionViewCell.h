#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

// The profits screen's two cards: the total ("totalCell") and the wallet ("walletCell").
class ProfitCollectionViewCell : public platform::CollectionViewCell {
  public:
    std::shared_ptr<platform::View> totalViewHolder;
    std::shared_ptr<platform::Label> labelTotalProfit;
    std::shared_ptr<platform::View> walletViewHolder;
    std::shared_ptr<platform::Button> btnSend;
    std::shared_ptr<platform::Button> btnWithdrawal;
    std::shared_ptr<platform::Label> labelAmount;
};
