// The demo as a newcomer walks it, through pipes: its lists page as the service's do, its
// wallet reads the same on every screen that shows it, and its profits add up; and the
// double's form for paged replies that the demo is written in.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/UrlSession.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/Exchange.h"
#include "tests/support/PipedProgram.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

// Sanitizer builds start slowly, and the piped display waits for quiet before each dump: every
// wait is generous, and each one still has an end.
constexpr auto kDemoPatience = 90s;

// The last dump printed so far: from its `screen` line on.
std::string lastDump(const std::string& output) {
    const auto at = output.rfind("\nscreen ");
    if (at != std::string::npos) return output.substr(at + 1);
    return output.starts_with("screen ") ? output : std::string();
}

// The screen's own class, or on the tab bar the class of the tab shown.
bool onScreen(const std::string& dump, const std::string& screen) {
    if (dump.starts_with("screen " + screen + "\n")) return true;
    return std::regex_search(
        dump, std::regex("^screen MainTabBarController\ntab [0-9]+ " + screen + "\n"));
}

// N of the screen's own `table LIST rows N` line (not one inside a row).
std::optional<int> rowsOf(const std::string& dump, const std::string& list) {
    std::smatch match;
    const std::regex line("(^|\n)table " + list + " rows ([0-9]+)\n");
    if (!std::regex_search(dump, match, line)) return std::nullopt;
    return std::stoi(match[2].str());
}

// The text of the first `label ID "..."` line, at any depth.
std::optional<std::string> labelText(const std::string& dump, const std::string& id) {
    std::smatch match;
    const std::regex line("(^|\n) *label " + id + " \"([^\"\n]*)\"\n");
    if (!std::regex_search(dump, match, line)) return std::nullopt;
    return match[2].str();
}

// An amount as the demo shows it, "12" or "12.5 USDT", in cents.
std::optional<long> centsOf(const std::string& text) {
    std::smatch match;
    if (!std::regex_match(text, match, std::regex("([0-9]+)(\\.([0-9]{1,2}))?( USDT)?")))
        return std::nullopt;
    std::string fraction = match[3].str();
    fraction.resize(2, '0');
    return std::stol(match[1].str()) * 100 + std::stol(fraction);
}

class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::loadDemoScenario(service))
            << "no demo/scenario.json below " << support::sourceDir();
    }

    // Signed in before: the program starts at the main page.
    std::vector<std::string> environment() {
        const auto data = support::makeTempDir("demo");
        platform::UserDefaults settings(data / "settings.json");
        settings.setString("1001", "USER_ID");
        settings.setString("0", "LOGIN_TYPE");
        EXPECT_TRUE(settings.flush());
        return {"MEMBER_APP_BASE_URL=" + service.baseUrl(), "MEMBER_APP_DATA_DIR=" + data.string(),
                "MEMBER_APP_CA_FILE", "MEMBER_APP_TRACE"};
    }

    // Waits for a dump of that screen for which `holds` is true, and returns it ("" when none
    // came).
    static std::string waitForDump(support::PipedProgram& app, const std::string& screen,
                                   const std::function<bool(const std::string&)>& holds) {
        std::string found;
        app.readUntil(
            [&](const std::string& output) {
                const auto dump = lastDump(output);
                if (!onScreen(dump, screen) || !holds(dump)) return false;
                found = dump;
                return true;
            },
            kDemoPatience);
        return found;
    }

    support::ServiceDouble service;
};

// A paged list of the demo: the command that shows it from the main page, its screen, and the
// request of its pages.
struct PagedList {
    std::string name;
    std::string open;
    std::string screen;
    std::string reqType;
};

// Named in a failure's message by its name alone.
void PrintTo(const PagedList& list, std::ostream* out) {
    *out << list.name;
}

class DemoListTest : public DemoTest, public ::testing::WithParamInterface<PagedList> {};

TEST_P(DemoListTest, TheLastRowOfTheFirstPageBringsTheSecondPage) {
    const PagedList& list = GetParam();
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment());
    ASSERT_TRUE(app.started());
    app.write(list.open + "\n");
    const auto firstPage = waitForDump(
        app, list.screen, [](const std::string& dump) { return rowsOf(dump, "tableView") > 0; });
    ASSERT_FALSE(firstPage.empty()) << "the list never showed\n" << app.output();
    const int shown = *rowsOf(firstPage, "tableView");

    app.write("scroll tableView " + std::to_string(shown - 1) + "\n");
    const auto bothPages = waitForDump(app, list.screen, [&](const std::string& dump) {
        return rowsOf(dump, "tableView") > shown;
    });
    EXPECT_FALSE(bothPages.empty()) << "the list stayed at " << shown << " rows\n" << app.output();
    // The next page, not the first one again.
    const auto requests = service.requests(list.reqType);
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& request) {
        return request.json && request.json->value("page", "") == "2";
    })) << "no request for page 2";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DemoListTest,
    ::testing::Values(PagedList{"Profits", "tab 1", "MainProfitsViewController", "profit"},
                      PagedList{"Shop", "tab 3", "MainShopViewController", "store_list"},
                      PagedList{"Support", "tab 4", "SupportViewController", "ticket"},
                      PagedList{"Withdrawals", "tap collectionView/0/btnLeft",
                                "WithdrawalViewController", "withdrawal"},
                      PagedList{"Transfers", "tap collectionView/0/btnRight", "SendViewController",
                                "transfer"}),
    [](const ::testing::TestParamInfo<PagedList>& info) { return info.param.name; });

TEST_F(DemoTest, TheWalletReadsTheSameOnEveryScreen) {
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment());
    ASSERT_TRUE(app.started());
    const auto loaded = [](const std::string& id) {
        return [id](const std::string& dump) {
            const auto text = labelText(dump, id);
            return text && *text != "Loading ..." && *text != "Loading...";
        };
    };
    const auto mainPage = waitForDump(app, "MainPageViewController", loaded("labelAmount"));
    ASSERT_FALSE(mainPage.empty()) << app.output();
    const auto wallet = *labelText(mainPage, "labelAmount");

    app.write("tap collectionView/0/btnLeft\n");
    const auto withdrawal = waitForDump(app, "WithdrawalViewController", loaded("withdrawalLabel"));
    ASSERT_FALSE(withdrawal.empty()) << app.output();
    EXPECT_EQ(labelText(withdrawal, "withdrawalLabel"), wallet);

    app.write("tap btnBackClick\ntap collectionView/0/btnRight\n");
    const auto transfer = waitForDump(app, "SendViewController", loaded("sendLabel"));
    ASSERT_FALSE(transfer.empty()) << app.output();
    EXPECT_EQ(labelText(transfer, "sendLabel"), wallet);

    app.write("tap btnBackClick\ntab 1\n");
    const auto profits = waitForDump(app, "MainProfitsViewController", loaded("labelAmount"));
    ASSERT_FALSE(profits.empty()) << app.output();
    EXPECT_EQ(labelText(profits, "labelAmount"), wallet);
}

TEST_F(DemoTest, TheProfitsOfEveryPageAddUpToTheTotal) {
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment());
    ASSERT_TRUE(app.started());
    const std::string screen = "MainProfitsViewController";
    app.write("tab 1\n");
    const auto firstPage = waitForDump(
        app, screen, [](const std::string& dump) { return rowsOf(dump, "tableView") > 0; });
    ASSERT_FALSE(firstPage.empty()) << app.output();
    const int shown = *rowsOf(firstPage, "tableView");
    app.write("scroll tableView " + std::to_string(shown - 1) + "\n");
    const auto bothPages = waitForDump(
        app, screen, [&](const std::string& dump) { return rowsOf(dump, "tableView") > shown; });
    ASSERT_FALSE(bothPages.empty()) << app.output();
    const int all = *rowsOf(bothPages, "tableView");
    // Every row comes into view on the way to the last one; the total is the second card.
    app.write("scroll tableView " + std::to_string(all - 1) +
              "\nscroll profitCollectionView 1\nshow\n");
    const auto withTotal = waitForDump(app, screen, [](const std::string& dump) {
        return labelText(dump, "labelTotalProfit").has_value();
    });
    ASSERT_FALSE(withTotal.empty()) << app.output();

    // Each profit row by its index, from every dump of the screen.
    std::map<int, long> cents;
    std::map<int, std::string> dates;
    const std::regex row(
        "\n  row ([0-9]+) \"Amount \\| Date and Time \\|  \\|  \\| ([^|]*) \\| "
        "([-0-9: ]+)\"");
    const std::string& output = app.output();
    for (std::size_t at = output.find("screen "); at != std::string::npos;) {
        const auto next = output.find("\nscreen ", at);
        const auto dump = output.substr(at, next == std::string::npos ? next : next + 1 - at);
        at = next == std::string::npos ? next : next + 1;
        const auto table = dump.find("\ntable tableView rows ");
        if (!onScreen(dump, screen) || table == std::string::npos) continue;
        for (std::sregex_iterator it(dump.begin() + static_cast<long>(table), dump.end(), row), end;
             it != end; ++it) {
            const int index = std::stoi((*it)[1].str());
            const auto amount = centsOf((*it)[2].str());
            ASSERT_TRUE(amount) << (*it)[0].str();
            cents[index] = *amount;
            dates[index] = (*it)[3].str();
        }
    }
    // All of them but the heading.
    ASSERT_EQ(cents.size(), static_cast<std::size_t>(all - 1)) << output;
    long sum = 0;
    for (const auto& [index, amount] : cents) sum += amount;
    const auto total = labelText(withTotal, "labelTotalProfit");
    EXPECT_EQ(centsOf(total.value_or("")), sum) << total.value_or("no total");
    // Newest first, through both pages.
    for (auto it = dates.begin(); std::next(it) != dates.end(); ++it)
        EXPECT_GT(it->second, std::next(it)->second) << "rows " << it->first << " and next";
}

// The scenario form the demo's lists are written in: a paged reply answers each page it has by
// the request's "page", and any other request as an unscripted one.
TEST(DemoScenarioTest, APagedReplyAnswersEachPageItHasAndNoOther) {
    support::ServiceDouble service;
    service.loadScenario(nlohmann::json::parse(R"({"history": {"pages": [
        {"body": {"ok": "true", "rows": "first"}},
        {"status": 200, "body": {"ok": "true", "rows": "second"}}]}})"));
    platform::UrlSession session{platform::UrlSession::Config{}};
    const auto answer = [&](const nlohmann::json& body) -> std::pair<long, std::string> {
        platform::UrlRequest request;
        request.url = service.endpointUrl();
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = body.dump();
        const auto result = support::performExchange(session, std::move(request), 30s);
        if (!result || !result->response) return {0, ""};
        return {result->response->statusCode, result->body.value_or("")};
    };
    struct Case {
        nlohmann::json body;
        long status;
        std::string rows;
    };
    const std::vector<Case> cases = {
        {{{"req_type", "history"}, {"page", "2"}}, 200, "second"},
        {{{"req_type", "history"}, {"page", "1"}}, 200, "first"},
        {{{"req_type", "history"}, {"page", 2}}, 200, "second"},
        {{{"req_type", "history"}, {"page", "3"}}, 404, ""},
        {{{"req_type", "history"}, {"page", "0"}}, 404, ""},
        {{{"req_type", "history"}, {"page", "2x"}}, 404, ""},
        {{{"req_type", "history"}}, 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        const auto [status, body] = answer(c.body);
        EXPECT_EQ(status, c.status);
        const auto parsed = nlohmann::json::parse(body, nullptr, false);
        if (c.status == 200)
            EXPECT_EQ(parsed.is_object() ? parsed.value("rows", "") : "", c.rows) << body;
    }

    // A standing reply replaces the pages, and a scenario without this form changes nothing.
    service.on("history", support::Reply::json({{"ok", "true"}, {"rows", "all"}}));
    EXPECT_EQ(answer({{"req_type", "history"}, {"page", "3"}}).first, 200);
    for (const char* wrong : {R"({"history": {"pages": []}})",
                              R"({"history": {"pages": [{"status": 200}], "status": 200}})",
                              R"({"history": {"pages": {"status": 200}}})",
                              R"({"history": {"pages": [{"page": 1}]}})"}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(service.loadScenario(nlohmann::json::parse(wrong)), std::invalid_argument);
    }
    EXPECT_EQ(answer({{"req_type", "history"}, {"page", "3"}}).second,
              R"({"ok":"true","rows":"all"})");
}

}  // namespace
