// The amount tests of both screens, in their order, against a wallet of 250.5 with a
// minimum of 10.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "WalletTest.h"

namespace wallettest {
namespace {

// Crosses each amount below with each screen: the case gives the text to type and the toast to
// expect, the WalletCase gives the screen's field, button and request names. A case either ends in
// one request carrying the text unchanged, or in a toast with no request at all. A separate test
// loads a smaller wallet, where one amount can break both limits, to pin down which of them speaks
// first.
struct AmountCase {
    std::string name;
    std::string amount;
    std::string toast;  // "" when the request goes out
};

const std::string kInvalid = "invalid";  // stands for the screen's own message
const std::string kMore = "The amount you entered is more than your available wallet inventory!";
const std::string kLess = "Your available wallet inventory is less than cash out limit!";

class AmountTest : public WalletTest,
                   public ::testing::WithParamInterface<std::tuple<WalletCase, AmountCase>> {};

TEST_P(AmountTest, TestsTheAmountInOrderAndSendsItAsTyped) {
    const auto& [c, a] = GetParam();
    // The good answer is prepared for the stopped cases too, so the count of 0 below shows that
    // nothing went out, not that nothing answered.
    service().on(c.requestType, accepted());
    auto screen = openLoaded(c);
    fillRequest(screen, c, a.amount);
    screen.tap(c.button).settle();
    if (a.toast.empty()) {
        ASSERT_EQ(service().count(c.requestType), 1u);
        // Compared as text, so "0010.0" and "250.5000" must arrive with their zeros and not as 10
        // or 250.5.
        EXPECT_EQ(bodies(c.requestType).at(0).at("amount"), a.amount);
        EXPECT_EQ(screen.text("toast"), "Your request has been send successfully!");
    } else {
        // Only the message for a malformed amount depends on the screen; the other toasts are the
        // same text on both.
        EXPECT_EQ(screen.text("toast"), a.toast == kInvalid ? c.invalidMessage : a.toast);
        EXPECT_EQ(service().count(c.requestType), 0u);
        // A stopped amount must leave the screen ready for another try, without the blur and with
        // the button's usual title.
        EXPECT_FALSE(screen.isShowing("blur"));
        EXPECT_EQ(screen.text(c.button), c.buttonTitle);
    }
}

// Both limits are inclusive: 250.5 and 10 go out, while 250.51 and 9.99 do not. The format takes
// up to 64 digits on either side of the point, so 65 are invalid before any limit is looked at.
INSTANTIATE_TEST_SUITE_P(
    Amounts, AmountTest,
    ::testing::Combine(
        ::testing::ValuesIn(bothScreens()),
        ::testing::Values(
            AmountCase{"Empty", "", "Amount not entered!"},
            AmountCase{"NoDigitAfterThePoint", "5.", kInvalid},
            AmountCase{"NoDigitBeforeThePoint", ".5", kInvalid},
            AmountCase{"Comma", "1,5", kInvalid}, AmountCase{"LeadingBlank", " 5", kInvalid},
            AmountCase{"TrailingBlank", "5 ", kInvalid}, AmountCase{"Negative", "-5", kInvalid},
            AmountCase{"Exponent", "1e1", kInvalid}, AmountCase{"TwoPoints", "1.2.3", kInvalid},
            AmountCase{"SixtyFiveDigits", std::string(65, '1'), kInvalid},
            AmountCase{"SixtyFourFractionDigitsAndMore", "1." + std::string(65, '0'), kInvalid},
            // The format admits it; the wallet does not.
            AmountCase{"SixtyFourDigits", std::string(64, '1'), kMore},
            // Too large for a double: larger than any wallet, not 0.
            AmountCase{"BeyondADouble", std::string(400, '9') + ".5", kMore},
            AmountCase{"AboveTheWallet", "250.51", kMore},
            AmountCase{"AboveTheWalletAndBelowTheMinimumIsTheWalletsMessage", "9999", kMore},
            AmountCase{"BelowTheMinimum", "9.99", kLess},
            AmountCase{"EqualToTheWallet", "250.5", ""},
            AmountCase{"EqualToTheWalletWithTrailingZeros", "250.5000", ""},
            AmountCase{"EqualToTheMinimum", "10", ""}, AmountCase{"LeadingZeros", "0010.0", ""},
            AmountCase{"SixtyFourFractionDigits", "12." + std::string(64, '0'), ""})),
    [](const auto& test) { return std::get<0>(test.param).name + std::get<1>(test.param).name; });

// With a wallet of 5 and a minimum of 10 the wallet's test comes first.
TEST_F(WalletTest, TheWalletsTestComesBeforeTheMinimums) {
    for (const auto& c : bothScreens()) {
        SCOPED_TRACE(c.name);
        service().reset();
        service().on(c.pageType, historyPage(c, 1, 0, 1, "5", "10"));
        service().on("user_name", accepted({{"name", "Demo Member"}}));
        auto screen = open(c);
        // 7 breaks both limits, being above 5 and below 10, so the toast tells which test ran
        // first.
        fillRequest(screen, c, "7");
        screen.tap(c.button);
        EXPECT_EQ(screen.text("toast"), kMore);
        screen.advance(5);
        // 3 fits the wallet of 5, so only the minimum of 10 is left to stop it.
        screen.type(c.amountField, "3").tap(c.button);
        EXPECT_EQ(screen.text("toast"), kLess);
        screen.settle();
        EXPECT_EQ(service().count(c.requestType), 0u);
    }
}

}  // namespace
}  // namespace wallettest
