/*
 * Supplies the plan tests with the table of screens they run on, the state they start from and the
 * request bodies they expect. SetUp() seeds SaveData and the stored settings before a case runs;
 * the case may change them and then calls open(), which presents the screen over a plain one.
 * planBody() reads the user list through the pointer in PlanScreen, so the body it builds follows
 * a list the case has replaced, and hands given by the case override the stored ones.
 */
#include "PlanTest.h"

#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Storyboard.h"

namespace plantest {

namespace {

RowList seededOptions(const std::string& prefix, const std::string& title) {
    return {{{"id", prefix + "1"}, {"title", title + " 100"}, {"cost", "100.0"}},
            {{"id", prefix + "2"}, {"title", title + " 300"}, {"cost", "300.0"}}};
}

// The hand must equal firstHand of the screen that shows the list, "3" for the left, "5" for the
// right and "1" for the binary one; then segment 0 is selected in each seeded row.
RowList seededUsers(const std::string& prefix, const std::string& hand) {
    return {{{"id", prefix + "1"}, {"name", "Ann"}, {"hand", hand}},
            {{"id", prefix + "2"}, {"name", "Bo"}, {"hand", hand}},
            {{"id", prefix + "3"}, {"name", "Cy"}, {"hand", hand}}};
}

}  // namespace

std::vector<PlanScreen> planScreens() {
    const auto hands = handScreens();
    auto all = upgradeScreens();
    all.insert(all.begin(), hands.begin(), hands.end());
    return all;
}

// The order matters to callers: PlanUserListTest takes the right-hand screen as element 1.
// SetBinary is the one entry here whose title changes after a reply, from "Set" to "Upgrade".
std::vector<PlanScreen> handScreens() {
    const std::string tx = "Transaction ID can not be empty!";
    const std::string ap = "Payment approval can not be empty!";
    return {
        {"ActivateLeft", "ActivateLeftViewController", "profile_plan_left_set", "upgradeFeeSegment",
         "getInformation", &SaveData::leftPlanSpin, &SaveData::leftUserList, "segmentHandLeft", 3,
         "Activate", "Loading...", "Activate", tx, ap, true, "l"},
        {"ActivateRight", "ActivateRightViewController", "profile_plan_right_set",
         "upgradeFeeSegment", "getInformation", &SaveData::rightPlanSpin, &SaveData::rightUserList,
         "segmentHandRight", 5, "Activate", "Loading...", "Activate", tx, ap, true, "r"},
        {"SetBinary", "SetBinaryViewController", "profile_plan_binary_set", "upgradeFeeSegment",
         "getInformation", &SaveData::binaryPlanSpin, &SaveData::binaryUserList, "segmentHand", 1,
         "Set", "Loading...", "Upgrade", tx, ap, true, "b"},
    };
}

std::vector<PlanScreen> upgradeScreens() {
    const std::string tx = "Transaction ID not entered!";
    const std::string ap = "Payment approval not entered!";
    return {
        {"UpgradeLeft", "UpgradeLeftViewController", "profile_plan_left_upgrade",
         "registerCostSegment", "getInformationBtn", &SaveData::leftPlanSpin, nullptr, "", 0,
         "Upgrade", "Loading ...", "Upgrade", tx, ap, false, "l"},
        {"UpgradeRight", "UpgradeRightViewController", "profile_plan_right_upgrade",
         "registerCostSegment", "getInformationBtn", &SaveData::rightPlanSpin, nullptr, "", 0,
         "Upgrade", "Loading ...", "Upgrade", tx, ap, false, "r"},
        {"UpgradeBinary", "UpgradeBinaryViewController", "profile_plan_binary_upgrade",
         "registerCostSegment", "getInformationBtn", &SaveData::binaryPlanSpin, nullptr, "", 0,
         "Upgrade", "Loading ...", "Upgrade", tx, ap, false, "b"},
        {"increase", "IncreaseRegViewController", "profile_plan_normal", "registerCostSegment",
         "getInformationBtn", &SaveData::normalPlanSpin, nullptr, "", 0, "Increase", "Loading ...",
         "Increase", tx, ap, false, "n"},
    };
}

// GoogleTest builds the case's name from this, so a screen's name must be unique and made of
// letters, digits or underscores.
std::string screenName(const ::testing::TestParamInfo<PlanScreen>& info) {
    return info.param.name;
}

void PlanTest::SetUp() {
    ServiceTest::SetUp();
    // The clock is put in before a screen exists, so that a toast shown by a screen runs on it and
    // stays until the case advances time.
    clock = std::make_shared<platform::ManualClock>();
    platform::MainLoop::shared().setClock(clock);
    registerStoryboards();
    SaveData::leftPlanSpin = seededOptions("l", "Left");
    SaveData::rightPlanSpin = seededOptions("r", "Right");
    SaveData::binaryPlanSpin = seededOptions("b", "Binary");
    SaveData::normalPlanSpin = seededOptions("n", "Normal");
    SaveData::leftUserList = seededUsers("L", "3");
    SaveData::rightUserList = seededUsers("R", "5");
    SaveData::binaryUserList = seededUsers("B", "1");
    SaveData::userMail = "member@example.com";
    StoredSettings::write("77", StoredSettings::userId);
    StoredSettings::write("t1", StoredSettings::token);
}

support::ScreenDriver PlanTest::open(const PlanScreen& screen) {
    auto below = platform::Storyboard::instantiate("MainPageStoryboard", "viewController");
    auto driver = support::ScreenDriver::show(below);
    // Presented over a screen already shown, because a restart takes away what lies above that
    // first screen; expectStartedOver() counts on it being there.
    below->present(platform::Storyboard::instantiate("MainPageStoryboard", screen.name), false);
    driver.settle();
    return driver;
}

json PlanTest::planBody(const PlanScreen& screen, const std::string& token, const std::string& plan,
                        const std::string& way, const std::string& transaction,
                        const std::string& approval, const std::vector<std::string>& hands) {
    json body = {{"req_type", screen.reqType},
                 {"token", token},
                 {"id", "77"},
                 {"plan", plan},
                 {"way", way},
                 {"transaction", transaction},
                 {"approval", approval}};
    // Without a list the key is absent; with an empty one it is an empty array, since
    // json::array() is not null. Hands given replace the first rows' hands in order: {"5", "6"}
    // changes rows 0 and 1 and leaves row 2 as stored.
    if (screen.users) {
        json users = json::array();
        for (std::size_t i = 0; i < screen.users->size(); ++i) {
            json row = json::object();
            for (const auto& [key, value] : (*screen.users)[i]) row[key] = value;
            if (i < hands.size()) row["hand"] = hands[i];
            users.push_back(row);
        }
        body["user"] = users;
    }
    return body;
}

}  // namespace plantest
