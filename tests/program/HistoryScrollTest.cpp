// The wallet histories scrolled by a script: the list hides itself while the page its last
// row asked for loads, and `scroll` goes on to the row once the page has come.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/program/WalletHistory.h"
#include "tests/support/PipedProgram.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

// Sanitizer builds start slowly: every wait is generous, and each one still has an end.
constexpr auto historyPatience = 90s;

struct History {
    const char* name;
    const char* opener;    // the main page's button that opens the screen
    const char* pageType;  // the history's req_type
    const char* screen;
};

class HistoryScrollTest : public ::testing::TestWithParam<History> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::loadDemoScenario(service))
            << "no demo/scenario.json below " << support::sourceDir();
    }

    // Signed in before: the program starts at the main page.
    std::vector<std::string> environment() {
        const auto data = support::makeTempDir("history");
        std::ofstream(data / "settings.json") << R"({"USER_ID": "1001", "LOGIN_TYPE": "0"})";
        return {"MEMBER_APP_BASE_URL=" + service.baseUrl(), "MEMBER_APP_DATA_DIR=" + data.string(),
                "MEMBER_APP_CA_FILE", "MEMBER_APP_TRACE"};
    }

    support::ServiceDouble service;
};

TEST_P(HistoryScrollTest, ScrollToTheLastRowWaitsForTheNextPage) {
    const auto& history = GetParam();
    service.then(history.pageType, wallethistory::page(0, 10));
    service.then(history.pageType, wallethistory::page(10, 10));
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment());
    ASSERT_TRUE(app.started());
    app.write(std::string("tap ") + history.opener + "\nscroll tableView 9\nscroll tableView 19\n");
    app.closeInput();
    ASSERT_EQ(app.waitForExit(historyPatience), 0) << app.output();

    const std::string& output = app.output();
    EXPECT_EQ(output.find("error:"), std::string::npos) << output;
    // The dump after the first scroll: the second page is in, and row 9 in view.
    const auto opened = output.find(std::string("screen ") + history.screen);
    ASSERT_NE(opened, std::string::npos) << output;
    const auto afterScroll = output.find(std::string("screen ") + history.screen, opened + 1);
    ASSERT_NE(afterScroll, std::string::npos) << output;
    const std::string dump =
        output.substr(afterScroll, output.find("\nscreen ", afterScroll) - afterScroll);
    EXPECT_NE(dump.find("table tableView rows 20\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n  row 9 \""), std::string::npos) << dump;
    EXPECT_NE(dump.find(" | 109 | "), std::string::npos) << dump;
    // Row 19 is the last of the last page: nothing more is asked for.
    EXPECT_NE(output.rfind("\n  row 19 \""), std::string::npos) << output;
    EXPECT_EQ(service.count(history.pageType), 2u);
}

INSTANTIATE_TEST_SUITE_P(WalletScreens, HistoryScrollTest,
                         ::testing::Values(History{"Withdrawal", "collectionView/0/btnLeft",
                                                   "withdrawal", "WithdrawalViewController"},
                                           History{"Transfer", "collectionView/0/btnRight",
                                                   "transfer", "SendViewController"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
