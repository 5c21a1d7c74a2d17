/*
 * Checks the Functions helpers from the outside, by comparing what they return with fixed expected
 * values. The settings and file address checks loop over small tables, while dates, numbers and
 * base addresses run as parameterised suites, one test per table row. The base address is kept for
 * the life of a process, so the cases that alter MEMBER_APP_BASE_URL run in child processes and
 * pass their verdict back as an exit status. Other expectations are built from
 * Functions::baseUrl() itself, so they hold whatever address the test run is using.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/Functions.h"

namespace {

TEST(FunctionsTest, SettingsTableIsExactAndCaseSensitive) {
    EXPECT_EQ(Functions::setting("server_url"), Functions::baseUrl() + "/api/index.php");
    EXPECT_EQ(Functions::setting("username"), "android");
    // Only the length is compared, so a failure prints two numbers and not the value itself.
    EXPECT_EQ(Functions::setting("password").size(), 13u);
    EXPECT_EQ(Functions::setting("app_date"), "20200314000000");
    // The lookup neither folds case nor trims: "SERVER_URL" and "server_url " both miss although
    // "server_url" is a key. A miss yields an empty string, not an error.
    for (const char* key : {"SERVER_URL", "Username", "", "server_url ", "token"})
        EXPECT_EQ(Functions::setting(key), "") << key;
}

// The base address is built once per process, so each of these cases reads it in a process of
// its own (a death test, started afresh) and reports through its exit status. _Exit skips the
// teardown of the service double that the test binary starts beside it.
class BaseUrlDeathTest : public ::testing::Test {
  protected:
    // The threadsafe style runs the test binary again for the child. A plain fork would inherit a
    // base address that an earlier test in this process had already read, and the setenv calls
    // below would then have no effect.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The address goes to stderr because gtest captures the child's stderr and shows it when the exit
// status is not the expected one. Without it a failure would say only that the status was 1.
[[noreturn]] void reportBaseUrl(bool expected) {
    std::fprintf(stderr, "baseUrl() = \"%s\"\n", Functions::baseUrl().c_str());
    std::_Exit(expected ? 0 : 1);
}

bool isCompiledInShape(const std::string& url) {
    const std::string scheme = "https://";
    return url.size() > scheme.size() && url.compare(0, scheme.size(), scheme) == 0 &&
           url.find('/', scheme.size()) == std::string::npos;
}

// Both trailing slashes must go while the one before "base" stays. The other addresses append a
// path with its own leading slash, so an uncut value would give "/base///api/index.php".
TEST_F(BaseUrlDeathTest, TheEnvironmentReplacesTheAddressWithoutItsTrailingSlashes) {
    EXPECT_EXIT(
        {
            setenv("MEMBER_APP_BASE_URL", "http://127.0.0.1:9/base//", 1);
            reportBaseUrl(
                Functions::baseUrl() == "http://127.0.0.1:9/base" &&
                Functions::setting("server_url") == "http://127.0.0.1:9/base/api/index.php" &&
                Functions::fileUrl("a", "png") == "http://127.0.0.1:9/base/assets/files/a.png");
        },
        ::testing::ExitedWithCode(0), "");
}

// The child inherits the environment of the test run, which may define the variable, so it has to
// be removed before the first call to baseUrl().
TEST_F(BaseUrlDeathTest, WithoutTheEnvironmentTheCompiledInHttpsAddressIsUsed) {
    EXPECT_EXIT(
        {
            unsetenv("MEMBER_APP_BASE_URL");
            reportBaseUrl(isCompiledInShape(Functions::baseUrl()));
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(BaseUrlDeathTest, AnEmptyEnvironmentValueAlsoMeansTheCompiledInAddress) {
    EXPECT_EXIT(
        {
            setenv("MEMBER_APP_BASE_URL", "", 1);
            reportBaseUrl(isCompiledInShape(Functions::baseUrl()));
        },
        ::testing::ExitedWithCode(0), "");
}

// Threads that ask at the same moment for the first time all get the one value, and a change
// of the environment afterwards changes nothing.
TEST_F(BaseUrlDeathTest, TheAddressIsReadOnceAcrossThreads) {
    // The second setenv comes after the joins because changing the environment while another
    // thread may be reading it is a data race. The later value would show up in the last baseUrl()
    // call if the address were read again.
    EXPECT_EXIT(
        {
            setenv("MEMBER_APP_BASE_URL", "http://127.0.0.1:9/first", 1);
            constexpr int kThreads = 8;
            std::latch start(kThreads);
            std::vector<std::string> seen(kThreads);
            std::vector<std::thread> threads;
            for (int i = 0; i < kThreads; ++i)
                threads.emplace_back([&, i] {
                    // Nobody passes the latch until all eight threads have arrived, which makes
                    // their first calls overlap as closely as possible.
                    start.arrive_and_wait();
                    // Each thread writes only its own element of a vector sized beforehand, so no
                    // lock is needed.
                    seen[i] = Functions::baseUrl();
                });
            for (auto& thread : threads) thread.join();
            setenv("MEMBER_APP_BASE_URL", "http://127.0.0.1:9/second", 1);
            bool same = Functions::baseUrl() == "http://127.0.0.1:9/first";
            for (const auto& value : seen) same = same && value == "http://127.0.0.1:9/first";
            reportBaseUrl(same);
        },
        ::testing::ExitedWithCode(0), "");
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

// The pattern decides order and separators, and text without pattern letters comes through
// unchanged. Short dates pin a particular result: "20240131" has no time part, and hour, minute
// and second each come out as its last two digits, 31. Digits past the fourteenth are ignored, as
// the trailing 99 shows.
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

// In this table a whole number is also a decimal one. The length limit is 64 digits for a whole
// number and for the digits after a point, but 100 digits before a point still pass. A point needs
// a digit on both sides, and signs, spaces, commas and exponents are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberCheckTest,
    ::testing::Values(NumberCase{"0", true, true}, NumberCase{"007", true, true},
                      NumberCase{std::string(64, '9'), true, true},
                      NumberCase{std::string(65, '9'), false, false}, NumberCase{"", false, false},
                      NumberCase{"-1", false, false}, NumberCase{"+1", false, false},
                      NumberCase{" 1", false, false}, NumberCase{"1.5", false, true},
                      NumberCase{"12.34", false, true},
                      NumberCase{std::string(100, '1') + ".5", false, true},
                      NumberCase{"1." + std::string(64, '0'), false, true},
                      NumberCase{"1." + std::string(65, '0'), false, false},
                      NumberCase{".5", false, false}, NumberCase{"5.", false, false},
                      NumberCase{"1.2.3", false, false}, NumberCase{"1,5", false, false},
                      NumberCase{"1a2", false, false}, NumberCase{"1e5", false, false},
                      NumberCase{"\xd9\xa1", false, false}));  // an Arabic-Indic one

struct BaseUrlCase {
    const char* url;
    bool usable;
};

class BaseUrlCheckTest : public ::testing::TestWithParam<BaseUrlCase> {};

TEST_P(BaseUrlCheckTest, TakesOnlyAnHttpOrHttpsAddressWithAHost) {
    EXPECT_EQ(Functions::isUsableBaseUrl(GetParam().url), GetParam().usable)
        << '"' << GetParam().url << '"';
}

// Rows come in near pairs that mark the borders: port 65535 passes and 65536 does not, a colon
// with no port passes, and "@" is refused before the path but accepted within it. The port
// 99999999999 exceeds 32 bits and must be refused, not wrapped into range. Queries and fragments
// are refused since paths are appended to the base.
INSTANTIATE_TEST_SUITE_P(
    Addresses, BaseUrlCheckTest,
    ::testing::Values(
        BaseUrlCase{"https://example.com", true}, BaseUrlCase{"http://127.0.0.1:8080", true},
        BaseUrlCase{"https://example.com/base/", true}, BaseUrlCase{"https://[::1]:443", true},
        BaseUrlCase{"garbage", false}, BaseUrlCase{"HTTP://x", false},
        BaseUrlCase{" https://x", false}, BaseUrlCase{"https://x ", false},
        BaseUrlCase{"https://", false}, BaseUrlCase{"https:///path", false},
        BaseUrlCase{"ftp://x", false}, BaseUrlCase{"file:///etc", false},
        BaseUrlCase{"https://x/a b", false}, BaseUrlCase{"https://x\n", false},
        BaseUrlCase{"https://x?a=1", false}, BaseUrlCase{"https://x#top", false},
        BaseUrlCase{"//x", false}, BaseUrlCase{"", false},
        BaseUrlCase{"http://127.0.0.1:65535", true}, BaseUrlCase{"http://[::1]", true},
        BaseUrlCase{"http://x:", true}, BaseUrlCase{"https://x.example:443/b", true},
        BaseUrlCase{"http://user:pw@x", false}, BaseUrlCase{"http://user@x", false},
        BaseUrlCase{"http://@x", false}, BaseUrlCase{"http://x/a@b", true},
        BaseUrlCase{"http://:8080", false}, BaseUrlCase{"http://:8080/base", false},
        BaseUrlCase{"http://x:65536", false}, BaseUrlCase{"http://x:99999999999", false},
        BaseUrlCase{"http://x:8a", false}, BaseUrlCase{"http://x:-1", false},
        BaseUrlCase{"http://x:1:2", false}, BaseUrlCase{"http://[::1]:65536", false},
        BaseUrlCase{"http://[::1", false}, BaseUrlCase{"http://[::1]x", false}));

// The service's id and extension stay one path segment below the files folder: what could
// leave it, add a query or a fragment is escaped; dots and the rest are sent as they are.
// A dot segment gives no address at all.
TEST(FunctionsTest, FileUrlKeepsTheIdAndExtensionInOneSegment) {
    struct Case {
        const char* name;
        const char* extension;
        const char* segment;  // nullptr: no address
    };
    // The percent sign is escaped too, so "j%20" becomes "j%2520" and is not taken for a
    // ready-made escape. Bytes above 0x7F and the backslash stay raw. Name and extension are also
    // judged separately: "." with "png" is refused although the joined "..png" would be an
    // ordinary segment.
    for (const auto& c :
         {Case{"a1B2-_~", "png", "a1B2-_~.png"}, Case{"app2.v2", "png", "app2.v2.png"},
          Case{"...", "tar.gz", "....tar.gz"}, Case{"", "png", ".png"}, Case{"x", "", "x."},
          Case{"a b/c", "png", "a%20b%2Fc.png"},
          Case{"../../api/index", "php?x=1", "..%2F..%2Fapi%2Findex.php%3Fx=1"},
          Case{"x#y", "j%20", "x%23y.j%2520"},
          Case{"\xC3\xA9\\", "\r\n\t\x7F", "\xC3\xA9\\.%0D%0A%09%7F"}, Case{".", "png", nullptr},
          Case{"..", "png", nullptr}, Case{"x", ".", nullptr}, Case{"x", "..", nullptr},
          Case{".", "..", nullptr}, Case{"", "", nullptr}}) {
        // The first operand must be a std::string, or the additions would be applied to raw
        // pointers.
        SCOPED_TRACE(std::string(c.name) + " | " + c.extension);
        EXPECT_EQ(Functions::fileUrl(c.name, c.extension),
                  c.segment ? Functions::baseUrl() + "/assets/files/" + c.segment : "");
    }
}

}  // namespace
