#pragma once

#include <memory>
#include <string>

#include "app/screen/PairRowCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

// A row of the sub-member list; its texts and images are the layout's.
class SubTableViewCell : public PairRowCell {
  public:
    std::shared_ptr<platform::Button> btnDateDetail;
    std::shared_ptr<platform::Button> btnCostDetail;
    std::shared_ptr<platform::Button> btnRegisterDate;
    std::shared_ptr<platform::Button> btnRegisterCost;
};

// The sub-member list, opened from the invited-users card: a fixed table of eight rows; it
// asks the service for nothing.
class SubViewController : public platform::ViewController, public platform::TableViewDataSource {
  public:
    static constexpr int kRows = 8;

    std::string className() const override { return "SubViewController"; }

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAt(
        platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    // The way back to the main page.
    void btnBackClick(platform::View&);
};
