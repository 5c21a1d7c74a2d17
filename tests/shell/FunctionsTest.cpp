#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/shell/Functions.h"

namespace {

TEST(FunctionsTest, SettingsTableIsExactAndCaseSensitive) {
    EXPECT_EQ(Functions::setting("server_url"), Functions::baseUrl() + "/api/index.php");
    EXPECT_EQ(Functions::setting("username"), "android");
    EXPECT_EQ(Functions::setting("password").size(), 13u);
    EXPECT_EQ(Functions::setting("app_date"), "20200314000000");
    for (const char* key : {"SERVER_URL", "Username", "", "server_url ", "token"})
        EXPECT_EQ(Functions::setting(key), "") << key;
}

TEST(FunctionsTest, BaseUrlHasNoTrailingSlashAndIsBuiltOnceAcrossThreads) {
    std::vector<const std::string*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &Functions::baseUrl(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, seen[0]);
    ASSERT_FALSE(seen[0]->empty());
    EXPECT_NE(seen[0]->back(), '/');
}

struct DateCase {
    const char* date;
    const char* pattern;
    const char* expected;
};

class ConvertDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(ConvertDateTest, CutsAndReplaces) {
    const auto& c = GetParam();
    EXPECT_EQ(Functions().convertDate(c.date, c.pattern), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertDateTest,
    ::testing::Values(DateCase{"20240131235958", "Y-m-d H:i:s", "2024-01-31 23:59:58"},
                      DateCase{"20240131000000", "Y-m-d", "2024-01-31"},
                      DateCase{"", "Y-m-d H:i:s", "-- ::"},
                      DateCase{"20240131", "Y-m-d H:i:s", "2024-01-31 31:31:31"},
                      DateCase{"2024", "Y-m-d", "2024-24-24"},
                      DateCase{"2024013123595899", "Y-m-d H:i:s", "2024-01-31 23:59:58"},
                      DateCase{"20240131235958", "[TOTAL] -- : --", "[TOTAL] -- : --"},
                      DateCase{"20240131235958", "d/m/Y", "31/01/2024"},
                      DateCase{"20240131235958", "H.i", "23.59"}));

struct NumberCase {
    std::string text;
    bool whole;
    bool decimal;
};

class NumberCheckTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberCheckTest, MatchesTheWholeText) {
    const auto& c = GetParam();
    EXPECT_EQ(Functions::isNumber(c.text), c.whole) << '"' << c.text << '"';
    EXPECT_EQ(Functions::isDecimalNumber(c.text), c.decimal) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberCheckTest,
    ::testing::Values(NumberCase{"0", true, true}, NumberCase{"007", true, true},
                      NumberCase{std::string(64, '9'), true, true},
                      NumberCase{std::string(65, '9'), false, false},
                      NumberCase{"", false, false}, NumberCase{"-1", false, false},
                      NumberCase{"+1", false, false}, NumberCase{" 1", false, false},
                      NumberCase{"1.5", false, true}, NumberCase{"12.34", false, true},
                      NumberCase{std::string(100, '1') + ".5", false, true},
                      NumberCase{"1." + std::string(64, '0'), false, true},
                      NumberCase{"1." + std::string(65, '0'), false, false},
                      NumberCase{".5", false, false}, NumberCase{"5.", false, false},
                      NumberCase{"1.2.3", false, false}, NumberCase{"1,5", false, false},
                      NumberCase{"1a2", false, false}, NumberCase{"1e5", false, false},
                      NumberCase{"\xd9\xa1", false, false}));  // an Arabic-Indic one

TEST(FunctionsTest, FileUrlIsPlainConcatenation) {
    EXPECT_EQ(Functions::fileUrl("a b/c", "png"), Functions::baseUrl() + "/assets/files/a b/c.png");
    EXPECT_EQ(Functions::fileUrl("", ""), Functions::baseUrl() + "/assets/files/.");
}

}  // namespace
