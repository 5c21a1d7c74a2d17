// Every screen that opens the detail popup from a row of its list, against the double: the
// popup opens over the screen and closes again leaving it as it was, with nothing sent.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/ListView.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ScriptedReplies.h"

using nlohmann::json;
using support::accepted;
using support::service;

namespace {

// A screen with a list whose rows open the popup.
struct PresenterCase {
    std::string name;
    int tab;                 // its tab on the main tab bar, -1 for a screen of its own
    std::string storyboard;  // the screen of its own
    std::string identifier;
    std::string reqType;  // what fills its list
    json reply;
    std::string list;  // the list, as the driver names it
    int row;           // the row opened, reached by scrolling (and paging) as a member would
    std::string button;
    std::string heading;
};

void PrintTo(const PresenterCase& c, std::ostream* out) {
    *out << c.name;
}

json rows(int count, const std::function<json(int)>& row) {
    json all = json::array();
    for (int n = 1; n <= count; ++n) all.push_back(row(n));
    return all;
}

json costRow(int n) {
    return {{"source", "S" + std::to_string(n)},
            {"left_cost", 100},
            {"left_count", n},
            {"right_cost", 50},
            {"right_count", 1}};
}

json historyRow(int n) {
    return {{"date", "20261101093005"}, {"amount", std::to_string(n)},
            {"type", "ERC20"},          {"status", "Done"},
            {"payment", "tx"},          {"user", "17"}};
}

json historyPage(int pageCount) {
    return {{"wallet", "250.5"},
            {"minimum", "10"},
            {"page_count", pageCount},
            {"result_count", 10},
            {"result_table", rows(10, historyRow)}};
}

std::vector<PresenterCase> presenters() {
    return {
        {"MainPage", 0, "", "", "dashboard",
         json{{"type", "2"},
              {"wallet", "1"},
              {"binary_total_count", 8},
              {"binary_total_table", rows(8, costRow)}},
         "tableView", 8, "btnMore", "Total"},
        {"Profits", 1, "", "", "profit",
         json{{"wallet", "50"},
              {"total", "70"},
              {"page_count", 3},
              {"result_count", 10},
              {"result_table", rows(10,
                                    [](int n) {
                                        return json{{"date", "20200314153011"},
                                                    {"amount", "P" + std::to_string(n)},
                                                    {"detail_title", "Binary"},
                                                    {"detail_text", "Profit"}};
                                    })}},
         "tableView", 25, "btnDetail1", "Profit"},
        {"Profile", 2, "", "", "profile",
         json{{"phone", "+10000001"},
              {"plan", "2"},
              {"update_history_table", rows(8,
                                            [](int n) {
                                                return json{{"date", "20200314153045"},
                                                            {"reason", "upgrade"},
                                                            {"amount", std::to_string(n)},
                                                            {"detail", "d"}};
                                            })}},
         "collectionView/0/upgradeHistory", 6, "btnmoreIconUpgrade", "Upgrade history"},
        {"Withdrawals", -1, "WithdrawalStoryboard", "withdrawalViewController", "withdrawal",
         historyPage(2), "tableView", 15, "btnPurpleIcon", "Withdrawal"},
        {"Transfers", -1, "SendStoryboard", "sendViewController", "transfer", historyPage(2),
         "tableView", 15, "btnTitle2", "Transfer"},
    };
}

class PopupPresentersTest : public SignedInTest,
                            public ::testing::WithParamInterface<PresenterCase> {
  protected:
    support::ScreenDriver& open(const PresenterCase& c) {
        service().on(c.reqType, accepted(c.reply));
        return showScreen(c.tab, c.storyboard, c.identifier).settle();
    }

    int rowsOf(const std::string& list) {
        return driver->find<platform::ListView>(list)->totalItems();
    }
};

// The popup is drawn over the screen, which stays in place beneath it: closing the popup
// neither shows that screen anew (no request, no reload) nor moves its list.
TEST_P(PopupPresentersTest, ThePopupChangesNothingBeneathIt) {
    const auto& c = GetParam();
    auto& screen = open(c);
    while (rowsOf(c.list) <= c.row) {
        const int shown = rowsOf(c.list);
        // Asking for a page hides the list part way through the scroll, as on the phone.
        screen.command("scroll " + c.list + " " + std::to_string(shown - 1));
        screen.settle();
        ASSERT_GT(rowsOf(c.list), shown) << "no further page";
    }
    screen.scroll(c.list, c.row).settle();
    const auto list = screen.find<platform::ListView>(c.list);
    const auto offset = list->contentOffset();
    const auto rowCount = rowsOf(c.list);
    const auto beneath = screen.dump();
    const auto requests = service().requests().size();

    screen.tap(c.list + "/" + std::to_string(c.row) + "/" + c.button).settle();
    ASSERT_EQ(screen.screenName(), "PopupViewController");
    EXPECT_EQ(screen.text("titleLabel"), c.heading);
    // The dump shows the popup, as the top screen, and nothing of the screen beneath it.
    const auto shown = screen.dump();
    EXPECT_EQ(shown.rfind("screen PopupViewController\n", 0), 0u) << shown;
    EXPECT_EQ(shown.find("\ntab "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("rows "), std::string::npos) << shown;
    // Its rows cannot be reached while the popup is open.
    EXPECT_NE(screen.command("tap " + c.list + "/" + std::to_string(c.row) + "/" + c.button), "");

    screen.tap("btnHide").settle();
    EXPECT_EQ(service().requests().size(), requests);
    EXPECT_EQ(rowsOf(c.list), rowCount);
    EXPECT_EQ(list->contentOffset(), offset);
    EXPECT_EQ(screen.dump(), beneath);
}

INSTANTIATE_TEST_SUITE_P(Screens, PopupPresentersTest, ::testing::ValuesIn(presenters()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
