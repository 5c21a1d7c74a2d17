#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/dispatch/Clock.h"
#include "tests/support/ScreenDriver.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceTest.h"

namespace wallettest {

using nlohmann::json;
using support::accepted;
using support::bodies;
using support::HeldReplies;
using support::HeldReply;
using support::refused;
using support::Reply;
using support::service;

inline const std::string kMemberId = "1001";
inline const std::string kToken = "tok-1";

// One of the two wallet screens, as the cases they share see it.
struct WalletCase {
    std::string name;
    std::string storyboard;
    std::string identifier;
    std::string screen;       // the class
    std::string pageType;     // the history's operation
    std::string requestType;  // the request's operation
    std::string requestTag;   // its token tag
    std::string amountField;
    std::string balance;  // the card's balance label
    std::string heading;  // the history's heading
    std::string button;
    std::string buttonTitle;
    std::string invalidMessage;
    std::string cellIdentifier;
    // What the request needs besides the amount: typed first, sent after the amount.
    std::vector<std::pair<std::string, std::string>> otherTyped;
    json otherFields;
    // The popup: its heading, then each title with the row key it shows.
    std::string popupHeading;
    std::vector<std::pair<std::string, std::string>> popupRows;
};

const WalletCase& withdrawalScreen();
const WalletCase& sendScreen();
std::vector<WalletCase> bothScreens();

inline void PrintTo(const WalletCase& c, std::ostream* out) {
    *out << c.name;
}

struct ByName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
        return test.param.name;
    }
};

// History row n of a screen, as the service sends it: the date 2026-11-(n % 28 + 1) 09:30:05,
// the amount "n.5" and the screen's own keys.
json historyRow(const WalletCase& c, int n);
// `count` rows from row `from`.
json historyRows(const WalletCase& c, int from, int count);
// A value of row n as the screen holds it ("" for a key the row lacks).
std::string shownValue(const WalletCase& c, int n, const std::string& key);
// The shown date of row n.
std::string shownDate(int n);
// A good history page.
support::Reply historyPage(const WalletCase& c, int pageCount, int from, int count,
                           const std::string& wallet = "250.5", const std::string& minimum = "10");

// The wallet screens against the double on a manual clock, signed in as kMemberId with the
// token kToken.
class WalletTest : public support::ServiceTest {
  protected:
    void SetUp() override;

    // The screen as the window's root, loaded; its first page may still be out.
    support::ScreenDriver show(const WalletCase& c);
    // The screen as the window's root, loaded, its first page answered.
    support::ScreenDriver open(const WalletCase& c);
    // The same, the first page answered with ten rows on one page.
    support::ScreenDriver openLoaded(const WalletCase& c);
    // Types what the request needs besides the amount, and the amount.
    void fillRequest(support::ScreenDriver& screen, const WalletCase& c, const std::string& amount);

    std::shared_ptr<platform::ManualClock> clock;
};

// Cases run on both screens.
class BothScreensTest : public WalletTest, public ::testing::WithParamInterface<WalletCase> {};

}  // namespace wallettest
