#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/api/WalletPage.h"
#include "app/screen/PagedList.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

// What the withdrawal and transfer screens share: the wallet card with the balance and the
// minimum, the paged history whose rows open the detail popup, the amount tests and the busy
// state of a request.
class WalletScreen : public ServiceScreen, public platform::TableViewDataSource {
  public:
    static inline const std::string kLoading = "Loading ...";
    static inline const std::string kSentMessage = "Your request has been send successfully!";
    // The history's tags, the same on both screens.
    static constexpr RequestTag kViewTag{"view"};
    static constexpr RequestTag kMoreTag{"more"};

    int numberOfRowsInSection(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAt(
        platform::TableView& table, const platform::IndexPath& indexPath) override;

    // Any of the six buttons of a history row: the details of the row at the button's tag.
    void pressedWithSender(platform::View& sender);
    void btnBackClick(platform::View&);

  protected:
    // A screen's own outlets and texts for the shared behaviour.
    struct WalletParts {
        std::shared_ptr<platform::View> card;
        std::shared_ptr<platform::View> mainView;
        std::shared_ptr<platform::Label> balance;
        std::shared_ptr<platform::Label> minimum;
        std::shared_ptr<platform::Label> heading;
        std::shared_ptr<platform::TableView> table;
        std::shared_ptr<platform::ActivityIndicator> spinner;
        std::shared_ptr<platform::BlurView> blur;
        std::shared_ptr<platform::Button> request;
        std::string requestTitle;
        std::string cellIdentifier;
        std::string invalidAmountMessage;
        // The popup of a row: its heading, then a title and the row key it shows, in order.
        std::string popupHeading;
        std::vector<std::pair<std::string, std::string>> popupRows;
    };

    // From viewDidLoad: the card's gradient and corners; the busy views hidden.
    void setUpWallet(WalletParts parts);

    // Asks for the next page of the history (the screen's own request).
    virtual void sendMore() = 0;

    // A first page goes out: the history and the card show that they load.
    PagedList::Ticket startFirstPage();
    // The next page, unless every page is here or a page is under way; the history shows
    // that it loads.
    std::optional<PagedList::Ticket> startNextPage();
    // Page replies; a reply to a request that no longer belongs to the history is dropped.
    void takeFirstPage(const WalletPageReceived& reply);
    void takeNextPage(const WalletPageReceived& reply);

    // The amount tests in order; the first that fails shows its toast. They test against the
    // wallet and the minimum of the last first page, also while the next one is out; until a
    // first page has brought them, the wallet's test fails.
    bool amountPasses(const std::string& amount);
    // The request of `tag` goes out: the screen is covered, and a further tap sends nothing
    // until its reply has been handled (a token refresh and its repeat included).
    void showRequestBusy(RequestTag tag);
    void endRequestBusy();

    void showToast(const std::string& text) override;

    // Main queue only.
    std::string result_count = "0";
    RowList result_table{Row{}};  // the rows shown (the empty starting row never is)
    double wallet = 0;
    double minimum = 0;
    PagedList pages;

  private:
    std::size_t shownRows() const;
    void showHistory();

    WalletParts parts_;
    // Whether the last first page brought a wallet and a minimum that read as numbers.
    bool walletKnown_ = false;
};
