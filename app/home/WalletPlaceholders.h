#pragma once

#include <string>

#include "platform/ui/ViewController.h"

// Stand-ins for the wallet's withdrawal and transfer screens until they are built: the
// screens the wallet cards open, with nothing but their way back.
class WithdrawalViewController : public platform::ViewController {
  public:
    std::string className() const override { return "WithdrawalViewController"; }
    void btnBackClick(platform::View&);
};

class SendViewController : public platform::ViewController {
  public:
    std::string className() const override { return "SendViewController"; }
    void btnBackClick(platform::View&);
};
