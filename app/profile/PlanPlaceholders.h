#pragma once

#include <string>
#include <utility>

#include "platform/ui/ViewController.h"

// Stands for a plan screen until the plan screens are built: a screen of the plan screen's
// class name whose only button, btnBackClick, closes it.
class PlanPlaceholderViewController : public platform::ViewController {
  public:
    PlanPlaceholderViewController() = default;
    explicit PlanPlaceholderViewController(std::string name) : name_(std::move(name)) {}

    std::string className() const override { return name_; }
    void btnBackClick(platform::View&);

  private:
    std::string name_;
};
