/*
 * Drives the popup through the static fields of SaveData: the fixture shows a presenter, writes a
 * heading, six titles and six details into the store, presents the popup and keeps pointers to
 * both screens. The cases then compare what the popup shows with what was written, in a table for
 * label visibility and in single tests for layout text, late store changes, closing and rounded
 * corners. The writes must come before the presentation, since the popup takes its texts from the
 * store while loading.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>

#include "app/screen/TemplateScreens.h"
#include "app/shell/PopupViewController.h"
#include "app/shell/SaveData.h"
#include "platform/ui/Storyboard.h"
#include "tests/shell/ScreenChecks.h"
#include "tests/shell/ShellFixture.h"

using shellcheck::presentedOver;

namespace {

using Six = std::array<std::string, 6>;

// Index i of both arrays belongs to the labels numbered i + 1, and an empty string means that
// label is expected to be hidden. The name becomes the suffix of the test's name, so it has to be
// unique and made of letters and digits.
struct PopupCase {
    const char* name;
    std::string heading;
    Six titles;
    Six details;
};

void PrintTo(const PopupCase& c, std::ostream* out) {
    *out << c.name;
}

class PopupTest : public ShellTest {
  protected:
    // A presenter following the contract: all thirteen values written, then the popup.
    support::ScreenDriver& present(const std::string& heading, const Six& titles,
                                   const Six& details) {
        auto& screen = show<ViewController2>("MainPageStoryboard", "viewController2");
        presenter = screen.topController<ViewController2>();
        SaveData::title = heading;
        // The pointers let one loop fill separately named statics; their order must follow the
        // label numbers, so that titles[0] lands in title1.
        std::string* storeTitles[] = {&SaveData::title1, &SaveData::title2, &SaveData::title3,
                                      &SaveData::title4, &SaveData::title5, &SaveData::title6};
        std::string* storeDetails[] = {&SaveData::detail1, &SaveData::detail2, &SaveData::detail3,
                                       &SaveData::detail4, &SaveData::detail5, &SaveData::detail6};
        // Empty strings are written too, because the statics outlive a popup and would otherwise
        // carry an earlier text into this one.
        for (int i = 0; i < 6; ++i) {
            *storeTitles[i] = titles[i];
            *storeDetails[i] = details[i];
        }
        presenter->present(
            platform::Storyboard::instantiate<PopupViewController>("PopupStoryboard", "popup"),
            true);
        // The presentation has to finish before the top controller is asked for as the popup.
        screen.runUntilIdle();
        popup = screen.topController<PopupViewController>();
        return screen;
    }

    std::shared_ptr<ViewController2> presenter;
    // Shared ownership keeps the popup readable after it has been closed.
    std::shared_ptr<PopupViewController> popup;
};

class PopupRowsTest : public PopupTest, public ::testing::WithParamInterface<PopupCase> {};

// Each of the twelve row labels is judged on its own text; the heading always shows.
TEST_P(PopupRowsTest, HidesExactlyTheEmptyLabels) {
    const auto& c = GetParam();
    auto& screen = present(c.heading, c.titles, c.details);
    EXPECT_EQ(screen.screenName(), "PopupViewController");
    ASSERT_TRUE(screen.isShowing("titleLabel"));
    EXPECT_EQ(screen.text("titleLabel"), c.heading);
    for (const char* frame : {"boxView", "viewTitleHolder", "btnHide"})
        EXPECT_TRUE(screen.isShowing(frame)) << frame;

    // k picks the text array and the matching identifier prefix together: k = 1 and i = 2 compare
    // "detail3" with details[2].
    const Six* texts[] = {&c.titles, &c.details};
    const char* kinds[] = {"title", "detail"};
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 6; ++i) {
            const std::string id = kinds[k] + std::to_string(i + 1);
            const std::string& expected = (*texts[k])[i];
            SCOPED_TRACE(id);
            if (expected.empty()) {
                EXPECT_FALSE(screen.isShowing(id));
            } else {
                // Stops here when the label is missing, before its text is read.
                ASSERT_TRUE(screen.isShowing(id));
                EXPECT_EQ(screen.text(id), expected);
            }
        }
    }
}

// The mixed case has a title alone in row 2 ("To") and a detail alone in row 3 ("12.0"), so hiding
// whole rows instead of single labels would fail it.
INSTANTIATE_TEST_SUITE_P(
    Rows, PopupRowsTest,
    ::testing::Values(
        PopupCase{"AllEmpty", "Profit", {}, {}}, PopupCase{"AllEmptyWithoutHeading", "", {}, {}},
        PopupCase{"AllSix",
                  "Withdrawal",
                  {"Date", "Amount", "Fee", "Wallet", "State", "Hash"},
                  {"2024-01-31", "100.0", "1.5", "TX9", "Done", "0xab"}},
        PopupCase{"TitleWithoutValueAndValueWithoutTitle",
                  "Transfer",
                  {"From", "To", "", "Note", "", ""},
                  {"ann", "", "12.0", "", "", ""}},
        PopupCase{"RowsOneAndThreeOnly",
                  "Upgrade",
                  {"Plan", "", "Price", "", "", ""},
                  {"Gold", "", "50.0", "", "", ""}},
        PopupCase{
            "LastRowOnly", "Weekly", {"", "", "", "", "", "Week"}, {"", "", "", "", "", "12"}}),
    [](const ::testing::TestParamInfo<PopupCase>& param) { return std::string(param.param.name); });

// An empty value hides the label without being assigned to it, so title1 still holds "Title 1".
// The labels are read directly because they are not on show.
TEST_F(PopupTest, AHiddenLabelKeepsItsLayoutText) {
    present("Profit", {"", "Amount", "", "", "", ""}, {"", "", "", "", "", ""});
    EXPECT_TRUE(popup->title1->isHidden());
    EXPECT_EQ(popup->title1->text(), "Title 1");
    EXPECT_TRUE(popup->detail2->isHidden());
    EXPECT_EQ(popup->detail2->text(), "Detail 2");
    EXPECT_FALSE(popup->title2->isHidden());
}

// title2 was empty at load, so it stays hidden even though the store now says "Fee".
TEST_F(PopupTest, ReadsTheStoreOnlyWhileLoading) {
    auto& screen = present("Profit", {"Amount", "", "", "", "", ""}, {"10.0", "", "", "", "", ""});
    SaveData::title = "Later";
    SaveData::detail1 = "99.0";
    SaveData::title2 = "Fee";
    screen.runUntilIdle();
    EXPECT_EQ(screen.text("titleLabel"), "Profit");
    EXPECT_EQ(screen.text("detail1"), "10.0");
    EXPECT_FALSE(screen.isShowing("title2"));
}

TEST_F(PopupTest, TheCloseButtonReturnsToThePresenter) {
    auto& screen = present("Profit", {"Amount", "", "", "", "", ""}, {"10.0", "", "", "", "", ""});
    ASSERT_EQ(presentedOver(*presenter), "PopupViewController");
    screen.tap("btnHide").settle();
    EXPECT_EQ(screen.screenName(), "ViewController2");
    EXPECT_EQ(presentedOver(*presenter), "none");
    EXPECT_EQ(popup->presentingViewController(), nullptr);
}

TEST_F(PopupTest, BoxCloseButtonAndHeadingHolderAreRounded) {
    present("Profit", {}, {});
    // The button is converted explicitly because a braced list in a range-for needs one element
    // type.
    for (const auto& view : {popup->boxView, std::shared_ptr<platform::View>(popup->btnHide),
                             popup->viewTitleHolder}) {
        SCOPED_TRACE(view->identifier());
        EXPECT_EQ(view->layer()->cornerRadius(), 5);
    }
}

}  // namespace
