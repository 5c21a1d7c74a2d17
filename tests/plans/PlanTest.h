#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/RowList.h"
#include "platform/dispatch/Clock.h"
#include "tests/support/ScreenDriver.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceTest.h"

namespace plantest {

using nlohmann::json;
using support::accepted;
using support::bodies;
using support::HeldReplies;
using support::refused;
using support::Reply;
using support::service;

// One plan screen as the member meets it, with what sets it apart from the others.
struct PlanScreen {
    std::string name;  // its identifier in "MainPageStoryboard"
    std::string className;
    std::string reqType;
    std::string optionSegment;  // outlet names
    std::string informationButton;
    RowList* options;         // its option list in SaveData
    RowList* users;           // its user list in SaveData; null on the screens without one
    std::string handSegment;  // the segment outlet of its user rows
    int firstHand;            // the hand of segment 0 of a user row
    std::string sendTitle;    // the send button's first title
    std::string busyTitle;
    std::string repliedTitle;
    std::string transactionCheck;
    std::string approvalCheck;
    bool freeOptionSkipsChecks;
    std::string optionPrefix;  // the seeded options' ids are PREFIX1 and PREFIX2
};

std::vector<PlanScreen> planScreens();
// The screens with a user list, and those without.
std::vector<PlanScreen> handScreens();
std::vector<PlanScreen> upgradeScreens();

std::string screenName(const ::testing::TestParamInfo<PlanScreen>& info);
// A failed case names its screen.
inline void PrintTo(const PlanScreen& screen, std::ostream* out) {
    *out << screen.name;
}

// The plan screens opened over a plain screen, with SaveData as the profile's reply leaves it:
// two options per list costing "100.0" and "300.0", three members per user list with the
// list's hand, the member's mail; "USER_ID" 77 and "TOKEN" t1 stored. A manual clock keeps
// toasts until a case lets time pass.
class PlanTest : public support::ServiceTest {
  protected:
    void SetUp() override;

    support::ScreenDriver open(const PlanScreen& screen);

    // The plan request the screen sends for these values, with its user list as it stands in
    // SaveData unless `hands` gives each row's hand.
    static json planBody(const PlanScreen& screen, const std::string& token,
                         const std::string& plan, const std::string& way,
                         const std::string& transaction, const std::string& approval,
                         const std::vector<std::string>& hands = {});

    std::shared_ptr<platform::ManualClock> clock;
};

}  // namespace plantest
