// The service's "Keep-Alive" header as the session reads it: only plain counts are taken, and
// no count, however large, makes a limit the session cannot reckon with.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "platform/foundation/IdleConnections.h"

using platform::IdleConnections;

namespace {

struct HeaderCase {
    std::string value;
    std::optional<long> timeoutSeconds;
    std::optional<long> requestsLeft;
};

// A failing case names its header value.
void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << '\'' << c.value << '\'';
}

constexpr long kDay = 24 * 60 * 60;
constexpr long kMillion = 1'000'000;

class KeepAliveHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(KeepAliveHeaderTest, ParametersAreReadAsHttpWritesThem) {
    const HeaderCase& c = GetParam();
    const auto announced = IdleConnections::parseKeepAlive(c.value);
    std::optional<long> timeout;
    if (announced.timeout) timeout = announced.timeout->count();
    EXPECT_EQ(timeout, c.timeoutSeconds);
    EXPECT_EQ(announced.requestsLeft, c.requestsLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Values, KeepAliveHeaderTest,
    ::testing::Values(
        // As servers write it.
        HeaderCase{"timeout=5, max=100", 5, 100}, HeaderCase{"timeout=5", 5, std::nullopt},
        HeaderCase{"max=0", std::nullopt, 0}, HeaderCase{"timeout=0", 0, std::nullopt},
        // Names in any case, blanks around names, values and commas.
        HeaderCase{"Timeout=5, MAX=3", 5, 3}, HeaderCase{" timeout = 5 ,\tmax = 3 ", 5, 3},
        // Quoted values, a quoted comma, an escaped character.
        HeaderCase{R"(timeout="5", max="0")", 5, 0}, HeaderCase{R"(timeout = "7" )", 7, {}},
        HeaderCase{R"(note="a, timeout=1", timeout=9)", 9, {}},
        HeaderCase{R"(timeout="1\2")", 12, {}}, HeaderCase{R"(timeout="5)", {}, {}},
        HeaderCase{R"(timeout=5")", {}, {}},
        // A parameter given twice: the shorter limit holds, whichever comes first.
        HeaderCase{"timeout=5, timeout=2", 2, {}}, HeaderCase{"timeout=2, timeout=5", 2, {}},
        HeaderCase{"max=0, max=4", {}, 0}, HeaderCase{"timeout=x, timeout=4", 4, {}},
        // Signs, units, fractions and the empty value are no counts.
        HeaderCase{"timeout=+5", {}, {}}, HeaderCase{"timeout=5s", {}, {}},
        HeaderCase{"timeout=-1", {}, {}}, HeaderCase{"max=-1", {}, {}},
        HeaderCase{"timeout=5.5", {}, {}}, HeaderCase{"timeout=", {}, {}},
        HeaderCase{"timeout", {}, {}}, HeaderCase{"timeout=5 max=3", {}, {}},
        HeaderCase{"timeout=5; max=3", {}, {}},
        // Counts beyond what the session keeps a connection for are taken as its bounds.
        HeaderCase{"timeout=99999999999", kDay, {}},
        HeaderCase{"timeout=999999999999999999999999999999", kDay, {}},
        HeaderCase{"timeout=86401, max=1000001", kDay, kMillion},
        HeaderCase{"timeout=0000000000000000000000000003", 3, {}},
        // Garbage.
        HeaderCase{"", {}, {}}, HeaderCase{"nonsense", {}, {}}, HeaderCase{",,=,\"", {}, {}},
        HeaderCase{"=5, timeout==5, max=5=5", {}, {}}, HeaderCase{"\"", {}, {}},
        HeaderCase{std::string("timeout=5\0", 10), {}, {}}));

}  // namespace
