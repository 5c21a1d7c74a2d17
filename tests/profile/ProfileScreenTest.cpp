// The profile tab: when it asks for the profile, what a reply changes, the three pages, the
// history popup, the plan screens, sign-out and the reply ladder.

#include <memory>
#include <string>
#include <vector>

#include "ProfileTest.h"
#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Storyboard.h"

using support::Reply;
using support::service;

namespace profiletest {
namespace {

// Replaces top-level keys of the usual member and keeps the rest. The update is shallow: a list
// given in changes replaces the old list and is not joined to it. The work is done on a local
// object, so later calls start from the unchanged member.
json withMember(const json& changes) {
    json member = binaryMember();
    member.update(changes);
    return member;
}

// The flags in the order the plan page offers their actions, with the screens they open.
struct PlanFlag {
    // Key in the profile reply; "1" offers the action and "0" does not.
    const char* flag;
    // Text expected on the plan button and in btnArray.
    const char* title;
    // Name of the screen the title opens, also used as the test's name in ProfilePlanScreenTest,
    // so it must be unique and made of letters, digits or underscores.
    const char* screen;
};
// The order matters. withFirstFlags sets flags by position and OffersUpToThreeActionsInOrder
// expects button i to carry title i, so moving an entry changes what both of them mean.
const PlanFlag kPlanFlags[] = {
    {"allow_upgrade_normal", "Increase Register Cost", "IncreaseRegViewController"},
    {"allow_set_binary", "Set Binary Plan", "SetBinaryViewController"},
    {"allow_upgrade_binary", "Upgrade Binary Plan", "UpgradeBinaryViewController"},
    {"allow_set_left", "Activate Binary Plan for Left Hand", "ActivateLeftViewController"},
    {"allow_upgrade_left", "Upgrade Binary Plan For Left Hand", "UpgradeLeftViewController"},
    {"allow_set_right", "Activate Binary Plan for Right Hand", "ActivateRightViewController"},
    {"allow_upgrade_right", "Upgrade Binary Plan For Right Hand", "UpgradeRightViewController"}};

// A member whose first n flags (in page order) are "1" and the others "0".
json withFirstFlags(std::size_t n) {
    // Starts from the full member, so everything besides the plan flags keeps its usual value.
    json member = binaryMember();
    std::size_t i = 0;
    // The counter is compared before it is raised: with n = 2 the entries 0 and 1 get "1" and the
    // other five "0". With n = 7 or more every flag is set.
    for (const PlanFlag& flag : kPlanFlags) member[flag.flag] = i++ < n ? "1" : "0";
    return member;
}

using ProfileScreenTest = ProfileTest;

// Settling after each tap lets a request finish before the next begins; overlapping requests have
// their own test further down.
TEST_F(ProfileScreenTest, AsksForTheProfileAtShowingAndAtEveryPageButton) {
    auto& screen = openProfile();
    ASSERT_EQ(support::bodies("profile").size(), 1u);
    EXPECT_EQ(support::bodies("profile")[0],
              json({{"req_type", "profile"}, {"token", "tok"}, {"id", "1001"}}));

    // Every page button, the page already shown included.
    for (const char* button : {"btnProfileText", "btnProfileIcon", "btnEditText", "btnEditIcon",
                               "btnPlanText", "btnPlanIcon"})
        screen.tap(button).settle();
    // One request at showing plus one for each of the six taps. A button that skipped the request
    // for the page already shown would give fewer.
    EXPECT_EQ(support::bodies("profile").size(), 7u);
    // The last tap was on btnPlanIcon, so the plan page, item 2, must be the single one visible.
    EXPECT_EQ(profileScreen()->collectionView->indexPathsForVisibleItems(),
              std::vector<platform::IndexPath>{platform::IndexPath(2, 0)});
}

// The real tab bar is used here instead of openProfile, because the test depends on leaving the
// tab and coming back to it.
TEST_F(ProfileScreenTest, IsTabTwoAndReturnsToTheProfilePageAtEachShowing) {
    driver.emplace(support::ScreenDriver::show(
        platform::Storyboard::instantiate("MainPageStoryboard", "mainTabBar")));
    auto& screen = *driver;
    screen.settle().tab(2).settle();
    EXPECT_NE(screen.dump().find("tab 2 MainProfileViewController"), std::string::npos);
    EXPECT_EQ(service().count("profile"), 1u);

    // Moves away from the first page, so that the return to it below can be seen.
    screen.tap("btnEditText").settle();
    EXPECT_TRUE(screen.isShowing("collectionView/1/editName"));
    screen.tab(0).settle().tab(2).settle();
    // One request for the first showing, one for the edit button and one for the second showing.
    EXPECT_EQ(service().count("profile"), 3u);
    EXPECT_TRUE(screen.isShowing("collectionView/0/phoneNumber"));
    EXPECT_FALSE(screen.isShowing("collectionView/1/editName"));
}

// Three flags are set so that all three plan buttons are on show; with fewer, the hidden ones
// would escape the check. The list of untouchable controls is compared with an empty one, so a
// failure prints the paths of those that are covered.
TEST_F(ProfileScreenTest, EveryControlOfEachPageCanBeReachedWhileIdle) {
    service().on("profile", support::accepted(withFirstFlags(3)));
    auto& screen = openProfile();
    EXPECT_EQ(screen.untouchable(), std::vector<std::string>{});
    for (const char* pageButton : {"btnEditText", "btnPlanText"}) {
        screen.tap(pageButton).settle();
        EXPECT_EQ(screen.untouchable(), std::vector<std::string>{}) << pageButton;
    }
}

// Showing the screen a second time must read the stored name again without adding a second
// gradient behind the header.
TEST_F(ProfileScreenTest, TheHeaderShowsTheStoredNamesAndKeepsOneGradient) {
    auto& screen = openProfile();
    EXPECT_EQ(screen.text("labelName"), "Ann");
    EXPECT_EQ(screen.text("labelID"), "1001");

    // Shown again after another screen covered it: the names are read again.
    StoredSettings::write("Ann Lee", StoredSettings::userName);
    // Presenting a popup and dismissing it makes the profile screen appear again without building
    // a new one, which is the case in which work done at each showing could pile up.
    auto popup = platform::Storyboard::instantiate("PopupStoryboard", "popup");
    profileScreen()->present(popup, false);
    screen.settle();
    popup->dismiss(false);
    screen.settle();
    EXPECT_EQ(screen.text("labelName"), "Ann Lee");

    int gradients = 0;
    // The cast gives null for layers of other kinds, so each gradient adds one and the rest add
    // nothing.
    for (const auto& layer : profileScreen()->viewHolderTop->layer()->sublayers())
        gradients += dynamic_cast<platform::GradientLayer*>(layer.get()) != nullptr;
    EXPECT_EQ(gradients, 1);
}

// SaveData is the shared place through which the plan screens receive their options and users, and
// a good reply fills it. The hands 1, 3 and 5 come from the list each user was in.
TEST_F(ProfileScreenTest, AGoodReplyHandsTheListsToThePlanScreens) {
    openProfile();
    const RowList binaryOptions = {{{"id", "binary1"}, {"title", "binary 100"}, {"cost", "100.0"}},
                                   {{"id", "binary2"}, {"title", "binary 250"}, {"cost", "250.0"}}};
    EXPECT_EQ(SaveData::binaryPlanSpin, binaryOptions);
    // at() throws on a missing row or key, so a short list fails the test instead of reading out
    // of bounds.
    EXPECT_EQ(SaveData::normalPlanSpin.at(1).at("cost"), "250.0");
    EXPECT_EQ(SaveData::leftPlanSpin.at(0).at("id"), "left1");
    EXPECT_EQ(SaveData::rightPlanSpin.at(0).at("title"), "right 100");
    EXPECT_EQ(SaveData::binaryUserList,
              (RowList{{{"id", "u-Cid"}, {"name", "Cid"}, {"hand", "1"}}}));
    EXPECT_EQ(SaveData::leftUserList, (RowList{{{"id", "u-Dee"}, {"name", "Dee"}, {"hand", "3"}}}));
    EXPECT_EQ(SaveData::rightUserList,
              (RowList{{{"id", "u-Eve"}, {"name", "Eve"}, {"hand", "5"}}}));
    EXPECT_EQ(SaveData::userMail, "ann@example.com");
    // The stored user type is the plan of the reply, and the profile page builds its plan line
    // from it.
    EXPECT_EQ(StoredSettings::read(StoredSettings::userType), "2");
    // The titles follow the order of kPlanFlags and not that of the reply: these are its third,
    // fifth and sixth entries.
    EXPECT_EQ(profileScreen()->btnArray,
              (std::vector<std::string>{"Upgrade Binary Plan", "Upgrade Binary Plan For Left Hand",
                                        "Activate Binary Plan for Right Hand"}));

    // A later reply with an empty list and a list spoilt by a non-object empties them.
    service().on("profile", support::accepted(
                                withMember({{"left_user_list", json::array()},
                                            {"binary_plan_spin", json::array({"b", {{"id", "x"}}})},
                                            {"plan", "1"}})));
    // Any page button asks again, and that brings in the changed reply. Lists must be replaced
    // even by empty ones; keeping the old rows would offer plans and users the service no longer
    // lists.
    driver->tap("btnProfileText").settle();
    EXPECT_TRUE(SaveData::leftUserList.empty());
    EXPECT_TRUE(SaveData::binaryPlanSpin.empty());
    EXPECT_EQ(StoredSettings::read(StoredSettings::userType), "1");
}

// After one good reply a refused one must leave the shared lists, the stored type and the screen's
// own fields as they were, and show nothing but its message.
TEST_F(ProfileScreenTest, ARefusedReplyChangesNothing) {
    auto& screen = openProfile();
    const auto listsBefore = SaveData::binaryPlanSpin;
    service().on("profile", support::refused({"Not now", "17"}));
    // The value 9 is in neither reply, so finding it afterwards proves that the refused reply did
    // not write the type.
    StoredSettings::write("9", StoredSettings::userType);
    screen.tap("btnPlanText").settle();
    // The toast shows the text with the line break that splitting the result adds; the code 17 is
    // not part of it.
    EXPECT_EQ(screen.text("toast"), "Not now\n");
    EXPECT_EQ(SaveData::binaryPlanSpin, listsBefore);
    EXPECT_EQ(SaveData::userMail, "ann@example.com");
    EXPECT_EQ(StoredSettings::read(StoredSettings::userType), "9");
    EXPECT_EQ(profileScreen()->phone, "+10000001");
    EXPECT_EQ(profileScreen()->btnArray.size(), 3u);
}

// The tab and three page taps made while the token has run out, the token's reply slow: each
// refused request is renewed and asked again. The bound on renewals is for a service that
// keeps refusing a new token, which this one does not.
TEST_F(ProfileScreenTest, OverlappingRequestsRefusedForTheirTokenAreEachRenewed) {
    service().on("dashboard", support::accepted());
    driver.emplace(support::ScreenDriver::show(
        platform::Storyboard::instantiate("MainPageStoryboard", "mainTabBar")));
    auto& screen = *driver;
    screen.settle();
    // One refusal is queued for each of the four requests; the repeats find the queue used up and
    // get the good reply.
    for (int n = 0; n < 4; ++n) service().then("profile", support::refused({"Expired", "0003"}));
    service().on("login", support::accepted({{"token", "fresh"}}));
    {
        // Login replies are held back until this object goes out of scope at the closing brace,
        // which keeps all four renewals open at the same time.
        support::HeldReplies tokens("login");
        screen.tab(2).tap("btnEditText").tap("btnPlanText").tap("btnProfileText");
        // The wait also ends when a toast appears, so a renewal given up early is reported by the
        // next check instead of by a timeout.
        ASSERT_TRUE(screen.runUntil(
            [&] { return service().count("login") == 4 || screen.isShowing("toast"); }));
        EXPECT_FALSE(screen.isShowing("toast"));
        // Still four: a refused request must not be repeated before its token has arrived.
        EXPECT_EQ(service().count("profile"), 4u);
    }
    screen.settle();
    EXPECT_EQ(service().count("login"), 4u);
    const auto sent = support::bodies("profile");
    // Four first attempts and four repeats. The ASSERT keeps the loop below from passing on a list
    // that is too short.
    ASSERT_EQ(sent.size(), 8u);
    // The repeats are entries 4 to 7, and each must carry the renewed token and not the one it was
    // first sent with.
    for (std::size_t n = 4; n < sent.size(); ++n) EXPECT_EQ(sent[n]["token"], "fresh") << n;
    EXPECT_FALSE(screen.isShowing("toast"));
    EXPECT_EQ(screen.text("collectionView/0/phoneNumber"), "+10000001");
}

// The list at the start holds one row without keys, which is not the same as an empty list. The
// history therefore shows a single row with its titles and empty details, and the cover stays over
// the profile page because no phone has arrived.
TEST_F(ProfileScreenTest, BeforeAnyGoodReplyTheHistoryHasOneEmptyRowAndThePlanPageNoAction) {
    service().on("profile", support::refused({"Later", "5"}));
    auto& screen = openProfile();
    EXPECT_EQ(SaveData::binaryPlanSpin, RowList{Row{}});
    EXPECT_TRUE(page(0)->blurProfile->isVisibleInHierarchy());
    const auto history = screen.find<platform::TableView>("collectionView/0/upgradeHistory");
    EXPECT_EQ(history->numberOfRowsInSection(0), 1);
    EXPECT_EQ(screen.text("collectionView/0/upgradeHistory/0/btnTitle1Upgarde"), "Amount");
    EXPECT_EQ(screen.text("collectionView/0/upgradeHistory/0/btnDetail1Upgrade"), "");
    screen.tap("btnPlanText").settle();
    // With no flag received the plan page shows its closing label in place of any button.
    EXPECT_TRUE(screen.isShowing("collectionView/2/labelDone"));
    EXPECT_FALSE(screen.isShowing("collectionView/2/btnOne"));
}

// The cover depends on the phone alone: with an empty phone the mail is already filled in beneath
// it, yet cover and indicator remain. The second reply brings a phone, and both go.
TEST_F(ProfileScreenTest, TheProfilePageShowsTheMemberAndLeavesTheCoverOnceAPhoneArrives) {
    service().on("profile", support::accepted(withMember({{"phone", ""}})));
    auto& screen = openProfile();
    EXPECT_EQ(screen.text("collectionView/0/email"), "ann@example.com");
    EXPECT_TRUE(page(0)->blurProfile->isVisibleInHierarchy());
    EXPECT_TRUE(page(0)->indicatorProfile->isVisibleInHierarchy());

    service().on("profile", support::accepted(binaryMember()));
    screen.tap("btnProfileIcon").settle();
    const std::pair<const char*, const char*> shown[] = {
        {"phoneNumber", "+10000001"},       {"email", "ann@example.com"},
        {"walletERC20", "0xERC"},           {"walletTRC20", "TTRC"},
        {"introducerName", "Bob"},          {"introducerID", "900"},
        {"planTitle", "Binary Plan"},       {"planText", "Gold"},
        {"leftHandPlan", "Not Activated!"}, {"rightHandPlan", "Silver"}};
    for (const auto& [id, text] : shown)
        EXPECT_EQ(screen.text(std::string("collectionView/0/") + id), text) << id;
    EXPECT_FALSE(page(0)->blurProfile->isVisibleInHierarchy());
    EXPECT_FALSE(page(0)->indicatorProfile->isVisibleInHierarchy());
}

// The plan and left_plan of the reply, and the line they must produce on the profile page.
struct PlanLineCase {
    std::string name;
    std::string plan;
    std::string leftPlan;
    std::string title;
    std::string text;
    bool handsShown;
    std::string leftShown;
};

class ProfilePlanLineTest : public ProfileTest,
                            public ::testing::WithParamInterface<PlanLineCase> {};

// The hands are checked by visibility first. The left text is read only where the hands are shown,
// so leftShown is left empty in the case without them.
TEST_P(ProfilePlanLineTest, FollowsTheStoredUserType) {
    const auto& c = GetParam();
    service().on("profile",
                 support::accepted(withMember({{"plan", c.plan}, {"left_plan", c.leftPlan}})));
    auto& screen = openProfile();
    // The line is built from the type the reply stored, at the refill the reply asks for.
    EXPECT_EQ(screen.text("collectionView/0/planTitle"), c.title);
    EXPECT_EQ(screen.text("collectionView/0/planText"), c.text);
    EXPECT_EQ(page(0)->leftHandPlanView->isVisibleInHierarchy(), c.handsShown);
    EXPECT_EQ(page(0)->rightHandPlanView->isVisibleInHierarchy(), c.handsShown);
    if (c.handsShown) {
        EXPECT_EQ(screen.text("collectionView/0/leftHandPlan"), c.leftShown);
    }
}

// Both values are compared as exact text. Only "1" gives the register line; "01" and the empty
// plan fall to the binary one. Likewise only "0" reads Not Activated!, while "00", " 0" and the
// empty text are shown as they came.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfilePlanLineTest,
    ::testing::Values(PlanLineCase{"Normal", "1", "0", "Register Cost", "100", false, ""},
                      PlanLineCase{"Binary", "2", "0", "Binary Plan", "Gold", true,
                                   "Not Activated!"},
                      PlanLineCase{"EmptyPlan", "", "00", "Binary Plan", "Gold", true, "00"},
                      PlanLineCase{"LeadingZero", "01", " 0", "Binary Plan", "Gold", true, " 0"},
                      PlanLineCase{"EmptyHand", "2", "", "Binary Plan", "Gold", true, ""}),
    CaseName());

// A refused reply stores no type, so the page is built from an empty one and takes the binary
// line, as it does for an empty plan.
TEST_F(ProfileScreenTest, NoStoredUserTypeShowsTheBinaryLine) {
    service().on("profile", support::refused({"Later", "5"}));
    auto& screen = openProfile();
    EXPECT_EQ(screen.text("collectionView/0/planTitle"), "Binary Plan");
    EXPECT_TRUE(page(0)->leftHandPlanView->isVisibleInHierarchy());
}

// A case is just a number of flags, counted from the start of kPlanFlags.
struct PlanPageCase {
    std::string name;
    std::size_t flags;
};

class ProfilePlanPageTest : public ProfileTest,
                            public ::testing::WithParamInterface<PlanPageCase> {};

// The page has three buttons for seven possible actions. With n = 2 the first two show and the
// third is hidden; with n = 7 the first three titles are offered and the other four are not. The
// closing label appears when there is no action at all.
TEST_P(ProfilePlanPageTest, OffersUpToThreeActionsInOrder) {
    const std::size_t n = GetParam().flags;
    service().on("profile", support::accepted(withFirstFlags(n)));
    auto& screen = openProfile();
    screen.tap("btnPlanText").settle();
    EXPECT_EQ(screen.isShowing("collectionView/2/labelDone"), n == 0);
    const char* buttons[] = {"btnOne", "btnTwo", "btnThree"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string path = std::string("collectionView/2/") + buttons[i];
        EXPECT_EQ(screen.isShowing(path), i < n) << buttons[i];
        // The title is compared only for a button that is shown, as a hidden one has no expected
        // text.
        if (i < n) {
            EXPECT_EQ(screen.text(path), kPlanFlags[i].title);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfilePlanPageTest,
                         ::testing::Values(PlanPageCase{"None", 0}, PlanPageCase{"One", 1},
                                           PlanPageCase{"Two", 2}, PlanPageCase{"Three", 3},
                                           PlanPageCase{"Seven", 7}),
                         CaseName());

// The number of actions goes from none to two and then to one, so the same page has to show
// buttons it had hidden and hide them again. A refill that only added would leave btnTwo behind at
// the end.
TEST_F(ProfileScreenTest, ThePlanPageIsFilledAgainAfterEachReply) {
    service().on("profile", support::accepted(withFirstFlags(0)));
    auto& screen = openProfile();
    screen.tap("btnPlanText").settle();
    EXPECT_TRUE(screen.isShowing("collectionView/2/labelDone"));

    service().on("profile", support::accepted(withFirstFlags(2)));
    screen.tap("btnPlanIcon").settle();
    EXPECT_FALSE(screen.isShowing("collectionView/2/labelDone"));
    EXPECT_EQ(screen.text("collectionView/2/btnOne"), "Increase Register Cost");
    EXPECT_EQ(screen.text("collectionView/2/btnTwo"), "Set Binary Plan");
    EXPECT_FALSE(screen.isShowing("collectionView/2/btnThree"));
    // Refilled three times now, each button still has its one action.
    EXPECT_EQ(page(2)->btnOne->actions(platform::ControlEvent::touchUpInside).size(), 1u);

    service().on("profile", support::accepted(withFirstFlags(1)));
    screen.tap("btnPlanIcon").settle();
    EXPECT_FALSE(screen.isShowing("collectionView/2/btnTwo"));
}

// PlanFlag serves as the parameter itself, so the table also supplies the cases: one test for each
// title.
class ProfilePlanScreenTest : public ProfileTest, public ::testing::WithParamInterface<PlanFlag> {};

// With a single flag set, every title in turn lands on btnOne. The same button must therefore open
// a different screen each time, which shows that the title and not the button's place decides.
TEST_P(ProfilePlanScreenTest, EachTitleOpensItsScreen) {
    json member = withFirstFlags(0);
    member[GetParam().flag] = "1";
    service().on("profile", support::accepted(member));
    auto& screen = openProfile();
    screen.tap("btnPlanText").settle();
    // Stops here if the wrong title is offered, since the tap would then open some other screen
    // and the failure would mislead.
    ASSERT_EQ(screen.text("collectionView/2/btnOne"), GetParam().title);
    screen.tap("collectionView/2/btnOne").settle();
    EXPECT_EQ(screen.screenName(), GetParam().screen);
    // Going back must uncover the same tab.
    screen.tap("btnBackClick").settle();
    EXPECT_EQ(screen.screenName(), "MainProfileViewController");
}

INSTANTIATE_TEST_SUITE_P(Titles, ProfilePlanScreenTest, ::testing::ValuesIn(kPlanFlags),
                         [](const ::testing::TestParamInfo<PlanFlag>& flag) {
                             // PlanFlag has no name field, so the test's name is taken from the
                             // screen.
                             return std::string(flag.param.screen);
                         });

// One flag gives one title, so the single usable index is 0. Tags 5 and -1 lie on either side of
// it, and a tap must leave the profile screen in front instead of reading outside the list.
TEST_F(ProfileScreenTest, APlanTagOutsideTheTitlesOpensNothing) {
    service().on("profile", support::accepted(withFirstFlags(1)));
    auto& screen = openProfile();
    screen.tap("btnPlanText").settle();
    page(2)->btnOne->setTag(5);
    screen.tap("collectionView/2/btnOne").settle();
    page(2)->btnOne->setTag(-1);
    screen.tap("collectionView/2/btnOne").settle();
    EXPECT_EQ(screen.screenName(), "MainProfileViewController");
}

// Both icons and all four texts of a row lead to the same popup, so each is tapped in turn. The
// third row is used because opening the first row every time would otherwise go unnoticed.
TEST_F(ProfileScreenTest, AnyButtonOfAHistoryRowOpensItsDetail) {
    auto& screen = openProfile();
    // The row must be scrolled into view before its buttons can be tapped.
    screen.scroll("collectionView/0/upgradeHistory", 2);
    for (const char* button : {"btnmoreIconUpgrade", "purpleIconUpgrade", "btnDetail1Upgrade",
                               "btnTitle1Upgarde", "btnDetail2Upgrade", "btnTitle2Upgrade"}) {
        screen.tap(std::string("collectionView/0/upgradeHistory/2/") + button).settle();
        // An ASSERT, because the texts below belong to the popup and looking for them on another
        // screen would only add misleading failures.
        ASSERT_EQ(screen.screenName(), "PopupViewController") << button;
        EXPECT_EQ(screen.text("titleLabel"), "Upgrade history");
        const std::pair<const char*, const char*> rows[] = {
            {"title1", "Amount"}, {"detail1", "500"},
            {"title2", "Date"},   {"detail2", "2022-12-31 23:59:59"},
            {"title3", "Reason"}, {"detail3", "right hand"},
            {"title4", "Detail"}, {"detail4", "third"}};
        for (const auto& [id, text] : rows) EXPECT_EQ(screen.text(id), text) << id;
        // The popup has more lines than a history entry has values; the ones left over must be
        // hidden.
        EXPECT_FALSE(screen.isShowing("title5"));
        EXPECT_FALSE(screen.isShowing("detail6"));
        // The popup has to be closed before the next round, as the history row lies beneath it.
        screen.tap("btnHide").settle();
    }
    EXPECT_EQ(screen.text("collectionView/0/upgradeHistory/2/btnDetail1Upgrade"), "500");
    EXPECT_EQ(screen.text("collectionView/0/upgradeHistory/2/btnDetail2Upgrade"),
              "2022-12-31 23:59:59");
}

// Three ways for a value to be missing: amount is a number and is not taken, reason is an empty
// text, and detail is absent. All three hide the detail label, while the title of the reason is
// still filled in.
TEST_F(ProfileScreenTest, AMissingHistoryValueIsHiddenInTheDetail) {
    service().on(
        "profile",
        support::accepted(withMember(
            {{"update_history_table",
              json::array({{{"date", "20200314153045"}, {"amount", 5}, {"reason", ""}}})}})));
    auto& screen = openProfile();
    EXPECT_EQ(screen.text("collectionView/0/upgradeHistory/0/btnDetail1Upgrade"), "");
    screen.tap("collectionView/0/upgradeHistory/0/btnmoreIconUpgrade").settle();
    EXPECT_EQ(screen.text("detail2"), "2020-03-14 15:30:45");
    EXPECT_EQ(screen.text("title3"), "Reason");
    EXPECT_FALSE(screen.isShowing("detail1"));
    EXPECT_FALSE(screen.isShowing("detail3"));
    EXPECT_FALSE(screen.isShowing("detail4"));
}

// The member has three history entries, so 3 is the first index past the end and -1 lies before
// the start. The tag is changed on the button itself, since a normal row never carries such a
// value.
TEST_F(ProfileScreenTest, AHistoryTagOutsideTheListOpensNothing) {
    auto& screen = openProfile();
    auto button =
        screen.find<platform::Button>("collectionView/0/upgradeHistory/0/btnmoreIconUpgrade");
    for (int tag : {3, -1}) {
        button->setTag(tag);
        screen.tap("collectionView/0/upgradeHistory/0/btnmoreIconUpgrade").settle();
        EXPECT_EQ(screen.screenName(), "MainProfileViewController") << tag;
    }
}

// A second message must not replace or move the first. Both labels are there at once, and both are
// gone after 4.2 seconds.
TEST_F(ProfileScreenTest, MessagesUseTheStandardToast) {
    service().on("profile", support::refused({"First"}));
    auto& screen = openProfile();
    service().on("profile", support::refused({"Second"}));
    screen.tap("btnProfileText").settle();
    // Each message has its own label, in the same place, until it fades.
    std::vector<std::shared_ptr<platform::View>> toasts;
    // The subviews are walked by hand because the two labels share one identifier and both are
    // needed.
    for (const auto& view : profileScreen()->view()->subviews())
        if (view->identifier() == "toast") toasts.push_back(view);
    ASSERT_EQ(toasts.size(), 2u);
    const auto bounds = profileScreen()->view()->frame();
    for (const auto& toast : toasts) {
        // The label is 300 wide and starts 150 left of the middle, so it is centred. It is 70 high
        // and starts 130 above the lower edge, which leaves 60 below it. On a view 400 wide it
        // would run from 50 to 350.
        EXPECT_EQ(toast->frame(),
                  (platform::Rect{bounds.size.width / 2 - 150, bounds.size.height - 130, 300, 70}));
    }
    screen.advance(4.2);
    EXPECT_FALSE(screen.isShowing("toast"));
}

// Signing out clears the stored id and nothing else checked here: the token and the user's name
// stay. A change that clears more would alter what the start screen finds.
TEST_F(ProfileScreenTest, SigningOutForgetsTheMemberAndStartsAgain) {
    auto& screen = openProfile();
    // The pointer is taken before the tap, so the controller can still be asked what it presents
    // once another screen is in front.
    auto profile = profileScreen();
    // The tap is not followed by settle, so the checks see the splash screen just after it is
    // presented and before it has had time to move on.
    screen.tap("btnExitClick");
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), "");
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "tok");
    EXPECT_EQ(StoredSettings::read(StoredSettings::userName), "Ann");
    ASSERT_NE(profile->presentedViewController(), nullptr);
    EXPECT_EQ(profile->presentedViewController()->className(), "SplashViewController");
    // Lets the restart that the tap began run to its end before the test is torn down.
    screen.settle();
}

}  // namespace
}  // namespace profiletest
