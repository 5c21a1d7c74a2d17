#pragma once

#include <memory>
#include <string>

#include "app/plans/PlanPaymentScreen.h"
#include "platform/ui/TableView.h"

// The plan payment form with the hand-assignment list: each listed member gets a row whose
// segment chooses the member's hand, sent with the next plan request. Activating a hand and
// setting the binary plan.
class HandActivationScreen : public PlanPaymentScreen, public platform::TableViewDataSource {
  public:
    // The form of these screens: a free option spares the checks.
    static Form activationForm(std::string repliedTitle);

    void viewDidLoad() override;

    void costSegmentChange(platform::View&);
    void getInformationClick(platform::View&);
    // A row's segment changed: that row's "hand" only.
    void segmentChangeWithSender(platform::SegmentedControl& sender);

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAt(
        platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    // Outlets of the form's option segment and information button, and the list.
    std::shared_ptr<platform::SegmentedControl> upgradeFeeSegment;
    std::shared_ptr<platform::Button> getInformation;
    std::shared_ptr<platform::TableView> tableView;

  protected:
    // The screen's lists in SaveData, copied when the screen loads. The rows are reused under
    // `reuseIdentifier`; segment i of a row is hand firstHand + i, so the hand a row arrives
    // with is segment 0.
    HandActivationScreen(Form form, const RowList& options, const RowList& users,
                         std::string reuseIdentifier, int firstHand)
        : PlanPaymentScreen(std::move(form), options),
          savedUsers_(users),
          reuseIdentifier_(std::move(reuseIdentifier)),
          firstHand_(firstHand) {}

    platform::SegmentedControl& optionSegment() const override { return *upgradeFeeSegment; }
    platform::Button& informationButton() const override { return *getInformation; }

    // The members, one row each; sent whole with every plan request. Main queue only.
    RowList userList{Row{}};

  private:
    const RowList& savedUsers_;
    std::string reuseIdentifier_;
    int firstHand_;
};
