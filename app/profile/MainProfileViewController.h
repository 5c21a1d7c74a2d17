#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/ProfileApi.h"
#include "app/api/ProfileErc20Api.h"
#include "app/api/ProfileInformationApi.h"
#include "app/api/ProfileMailActivationApi.h"
#include "app/api/ProfileMailApi.h"
#include "app/api/ProfilePinApi.h"
#include "app/api/ProfileTrc20Api.h"
#include "app/profile/ProfileCollectionViewCell.h"
#include "app/screen/ServiceScreen.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

// The profile tab: three pages (profile, edit, plan) side by side in one collection, the
// member's profile asked for at every showing and every page change, and the edits of the
// edit page. The profile reply also hands the plan screens their lists through SaveData.
class MainProfileViewController : public ServiceScreen,
                                  public platform::CollectionViewDataSource,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
  public:
    // The pages, as items of the collection.
    static constexpr int kProfilePage = 0;
    static constexpr int kEditPage = 1;
    static constexpr int kPlanPage = 2;
    // The lock save when the stored settings did not keep it.
    static inline const std::string kLockNotSavedMessage = "Your changes could not be saved!";

    std::string className() const override { return "MainProfileViewController"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Signs the member out: no "USER_ID", and the splash screen over the tab bar.
    void btnExitClick(platform::View&);
    void btnProfleIconClick(platform::View&);
    void btnProfleTextClick(platform::View&);
    void btnEditIconClick(platform::View&);
    void btnEditTextClick(platform::View&);
    void btnPlanIconClick(platform::View&);
    void btnPlanTextClick(platform::View&);

    void scrollToSection(int page);
    void sendProfile();
    void sendProfileInformation();
    void saveLoginSettings();
    void sendProfileMail();
    void sendProfileMailActivation();
    void sendProfileErc20();
    void sendProfileTrc20();
    void sendProfilePin();

    // The pages.
    int numberOfItemsInSection(platform::CollectionView&, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAt(
        platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;
    // The upgrade history.
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAt(
        platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    // A history row's buttons open its detail; a plan button opens the screen of its title.
    void pressed(platform::Button& sender);
    void planBtnClick(platform::Button& sender);

    // The edit page's buttons.
    void editSavePersonalPressed(platform::Button&);
    void editSaveAppPressed(platform::Button&);
    void editBtnChangeEmailPressed(platform::Button&);
    void editBtnChangeActivationEmail();
    void editBtnChangeERCPressed(platform::Button&);
    void editBtnChangeTRCPressed(platform::Button&);
    void editchangeSecurityPinPressed(platform::Button&);

    // Replies: each deliver operation waits on the session's queue while its handler runs on
    // the main queue. An edit reply carries the edit page's cell its request was made from.
    void deliverProfileReply(ProfileReceived reply);
    void handleProfileReply(const ProfileReceived& reply);
    void deliverProfileInformationReply(ProfileInformationReceived reply);
    void handleProfileInformationReply(const ProfileInformationReceived& reply);
    void deliverProfileMailReply(ProfileMailReceived reply);
    void handleProfileMailReply(const ProfileMailReceived& reply);
    void deliverProfileMailActivationReply(ProfileMailActivationReceived reply);
    void handleProfileMailActivationReply(const ProfileMailActivationReceived& reply);
    void deliverProfileErc20Reply(ProfileErc20Received reply);
    void handleProfileErc20Reply(const ProfileErc20Received& reply);
    void deliverProfileTrc20Reply(ProfileTrc20Received reply);
    void handleProfileTrc20Reply(const ProfileTrc20Received& reply);
    void deliverProfilePinReply(ProfilePinReceived reply);
    void handleProfilePinReply(const ProfilePinReceived& reply);

    // Outlets.
    std::shared_ptr<platform::Label> labelID;
    std::shared_ptr<platform::Label> labelName;
    std::shared_ptr<platform::ScrollView> scroller;
    std::shared_ptr<platform::Button> btnPlanText;
    std::shared_ptr<platform::Button> btnPlanIcon;
    std::shared_ptr<platform::Button> btnProfileText;
    std::shared_ptr<platform::Button> btnProfileIcon;
    std::shared_ptr<platform::Button> btnEditText;
    std::shared_ptr<platform::Button> btnEditIcon;
    std::shared_ptr<platform::View> mainView;
    std::shared_ptr<platform::View> viewHolderTop;
    std::shared_ptr<platform::View> viewBtns;
    std::shared_ptr<platform::CollectionView> collectionView;
    std::shared_ptr<platform::CollectionViewFlowLayout> collectionFlow;

    // The last good profile reply's values; main queue only.
    std::string newEmail;
    std::string phone;
    std::string mail;
    std::string wallet_erc20;
    std::string wallet_trc20;
    std::string introducer_name;
    std::string introducer_id;
    std::string cost;
    std::string binary_plan;
    std::string left_plan;
    std::string right_plan;
    RowList update_history_table{Row{}};
    // Where the edit page stands, once it has been built.
    std::optional<platform::IndexPath> indexPath1;
    std::vector<std::string> btnArray;

  protected:
    void showToast(const std::string& text) override;
    bool repeatAction(const std::string& tag) override;

  private:
    void setUpHeader();
    void fillProfilePage(ProfileCollectionViewCell& cell);
    void fillEditPage(ProfileCollectionViewCell& cell);
    void fillPlanPage(ProfileCollectionViewCell& cell);
    // The edit page's cell while it is in view; null otherwise.
    std::shared_ptr<ProfileCollectionViewCell> editCell() const;
    // Busy state of an edit: the page's busy views shown, the button saying "Loading ...".
    static void showEditBusy(ProfileCollectionViewCell& cell, platform::Button& button);
    static void endEditBusy(ProfileCollectionViewCell& cell, platform::Button& button,
                            const std::string& title);
    // Whether an edit's request is out (or renewing its token).
    bool anyEditOut() const;

    // An edit as it was sent: the page's cell, the tapped button, and the request, built anew
    // (with the token stored by then) from the values that passed the checks.
    struct SentEdit {
        std::shared_ptr<ProfileCollectionViewCell> cell;
        std::shared_ptr<platform::Button> ProfileCollectionViewCell::*button;
        std::function<void(const std::shared_ptr<ProfileCollectionViewCell>&)> post;
    };
    // Whether a tap of the edit of `tag` may send: not while that edit is out. The edit page's
    // cell when it may, else null.
    std::shared_ptr<ProfileCollectionViewCell> editCellFor(RequestTag tag) const;
    // The busy state, the edit marked out, its request; kept for a repeat.
    void sendEdit(RequestTag tag, SentEdit edit);
    // What the two wallet changes share.
    void sendWalletChange(bool erc20);
    void handleWalletReply(const ProfileEditReceived& reply, platform::Button& button,
                           platform::TextField& address, platform::TextField& pin, RequestTag tag);

    std::shared_ptr<platform::GradientLayer> headerGradient_;
    // The last edit sent of each tag: a repeat after a token refresh while the edit page is
    // out of view sends these values again. Main queue only.
    std::map<std::string, SentEdit> sentEdits_;
};
