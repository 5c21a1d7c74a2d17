// What a member reads on the account screens: headings and captions without outlets, the
// fields' placeholders, the pickers' choices.

#include <string>
#include <vector>

#include "AccountTest.h"
#include "app/shell/SaveData.h"

namespace accounttest {
namespace {

// A screen and the lines its dump must contain. They are written exactly as the dump prints them,
// with two leading spaces for a property of the element above.
struct ScreenText {
    std::string name;
    Scene scene;
    std::vector<std::string> lines;  // each found in the dump, in this order, one after another
};

class ScreenTextTest : public AccountTest, public ::testing::WithParamInterface<ScreenText> {};

// Opens the screen and searches its dump forward only, so a line that appears before an earlier
// expected one does not count.
TEST_P(ScreenTextTest, ShowsWhatAMemberReads) {
    // Set before open(), because the second registration step shows this address as soon as it is
    // up.
    SaveData::introducerMail = "intro@example.com";
    SaveData::allowHand = "true";
    auto screen = open(GetParam().scene);
    const std::string dump = screen.dump();
    std::string::size_type from = 0;
    for (const auto& line : GetParam().lines) {
        // The newline on each side makes the match a whole line, so `label - "Register"` would not
        // be found inside a longer heading.
        const auto at = dump.find("\n" + line + "\n", from);
        ASSERT_NE(at, std::string::npos) << "no line after the earlier ones: " << line << "\n"
                                         << dump;
        // Points at the newline that ends the match, because the next search needs it as its
        // leading one. A line of 5 characters found at 10 has its text at 11 to 15, and the search
        // goes on from 16. One step further and a line directly below would be missed.
        from = at + line.size() + 1;
    }
}

// Other lines may stand between the expected ones. The choices of a picker are a single dump line
// joined by "|", split here over two literals only for width.
INSTANTIATE_TEST_SUITE_P(
    AccountScreens, ScreenTextTest,
    ::testing::Values(
        ScreenText{"SignIn",
                   kSignIn,
                   {"field textFieldUserName \"\"", "  placeholder \"User name\"",
                    "field textFieldPassword \"\"", "  placeholder \"Password\""}},
        ScreenText{"PasswordReminder",
                   kForgotPass,
                   {"label - \"Forgot password\"", "field textFieldUsername \"\"",
                    "  placeholder \"User name\"", "button btnRequest \"Send\""}},
        ScreenText{"UsernameReminder",
                   kForgotUser,
                   {"label - \"Forgot user name\"", "field textFieldEmail \"\"",
                    "  placeholder \"E-mail\""}},
        ScreenText{"RegisterStep1",
                   kStep1,
                   {"label - \"Register: your introducer\"", "field textFieldIntroducer \"\"",
                    "  placeholder \"Introducer ID\""}},
        ScreenText{"RegisterStep2",
                   kStep2,
                   {"label - \"Register: your e-mail\"", "label - \"Introducer's e-mail\"",
                    "label textViewIntroducerEmail \"intro@example.com\"",
                    "field textFieldEmail \"\"", "  placeholder \"E-mail\""}},
        ScreenText{"RegisterStep3",
                   kStep3,
                   {"label - \"Introducer's e-mail\"", "picker pickerPosion \"Left\"",
                    "  component 0 \"Left|Right|Left of left|Right of left|Left of right|Right "
                    "of right\"",
                    "field textFieldFullName \"\"", "  placeholder \"Full name\"",
                    "label - \"Registration cost\"", "picker pickerCost \"100 USDT\"",
                    "  component 0 \"100 USDT|200 USDT|500 USDT\"",
                    "field textFieldTransactionID \"\"", "  placeholder \"Transaction ID\"",
                    "field textFieldPaymentApproval \"\"", "  placeholder \"Payment approval\""}}),
    ByName());

// The two field lines are searched as one string, so nothing may stand between them: the
// placeholder is gone from the typed field while the empty password field keeps its own.
TEST_F(AccountTest, APlaceholderGivesWayToTheTypedText) {
    auto screen = open(kSignIn);
    screen.type("textFieldUserName", "ann");
    const std::string dump = screen.dump();
    EXPECT_NE(dump.find("\nfield textFieldUserName \"ann\"\nfield textFieldPassword \"\"\n"
                        "  placeholder \"Password\"\n"),
              std::string::npos)
        << dump;
}

}  // namespace
}  // namespace accounttest
