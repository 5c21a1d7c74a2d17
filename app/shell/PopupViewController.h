#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// The details of one list row: a heading and up to six title/value rows from the hand-over
// store; each empty label is hidden on its own.
class PopupViewController : public platform::ViewController {
  public:
    std::string className() const override { return "PopupViewController"; }
    void viewDidLoad() override;
    void btnClick(platform::View&);

    std::shared_ptr<platform::View> viewTitleHolder;
    std::shared_ptr<platform::Button> btnHide;
    std::shared_ptr<platform::View> boxView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> detail6, title6, detail5, title5, detail4, title4;
    std::shared_ptr<platform::Label> detail3, title3, detail2, title2, detail1, title1;
};

// Writes the popup's heading and up to six title/value rows to the hand-over store (the rows
// not given are emptied, so they hide), then presents the popup over `from`, which stays on
// screen beneath it as it was.
using PopupRows = std::vector<std::pair<std::string, std::string>>;
void presentDetailPopup(platform::ViewController& from, const std::string& heading,
                        const PopupRows& rows);
