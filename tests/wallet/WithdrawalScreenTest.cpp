// What is the withdrawal screen's own: the wallet chosen by the segment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WalletTest.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/SegmentedControl.h"

namespace wallettest {
namespace {

// Three requests go out from one open screen, so the segment has to be read at each tap: going
// back to index 0 after index 1 must send "0" again.
TEST_F(WalletTest, TheWithdrawalGoesFromTheChosenWallet) {
    const auto& c = withdrawalScreen();
    service().on(c.requestType, accepted());
    auto screen = openLoaded(c);
    EXPECT_EQ(screen.text("btnRequest"), "Request");
    auto segment = screen.find<platform::SegmentedControl>("selectWalletSegment");
    ASSERT_EQ(segment->numberOfSegments(), 2);
    EXPECT_EQ(segment->titleForSegment(0), "ERC20");
    EXPECT_EQ(segment->titleForSegment(1), "TRC20");
    EXPECT_EQ(segment->selectedSegmentIndex(), 0);

    // The amount is typed once, yet the second body below still carries 12.5, so an accepted
    // request has to leave the field filled.
    screen.type("textFieldAmount", "12.5").tap("btnRequest").settle();
    screen.segment("selectWalletSegment", 1).tap("btnRequest").settle();
    screen.segment("selectWalletSegment", 0).tap("btnRequest").settle();
    std::vector<std::string> types;
    for (const auto& body : bodies(c.requestType)) types.push_back(body.at("type"));
    EXPECT_EQ(types, (std::vector<std::string>{"0", "1", "0"}));
    // Compares whole objects: a missing key, an extra key or a number in place of a string fails
    // the test.
    EXPECT_EQ(bodies(c.requestType).at(1), (json{{"req_type", "withdrawal_request"},
                                                 {"token", kToken},
                                                 {"id", kMemberId},
                                                 {"amount", "12.5"},
                                                 {"type", "1"}}));
}

TEST_F(WalletTest, AWithdrawalWithNoMemberStoredSendsAnEmptyId) {
    const auto& c = withdrawalScreen();
    // SetUp signs in, so both settings are blanked before the screen opens and sends its first
    // history request.
    StoredSettings::write("", StoredSettings::userId);
    StoredSettings::write("", StoredSettings::token);
    auto screen = openLoaded(c);
    // Looks at the history request: the id and token keys stay in the body with empty values.
    EXPECT_EQ(bodies(c.pageType).at(0), (json{{"req_type", "withdrawal"},
                                              {"token", ""},
                                              {"id", ""},
                                              {"page", "1"},
                                              {"offset", "10"}}));
}

}  // namespace
}  // namespace wallettest
