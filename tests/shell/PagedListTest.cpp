#include <gtest/gtest.h>

#include <string>

#include "app/shell/PagedList.h"

namespace {

// A list whose first page arrived with the given page total.
PagedList loaded(std::string pageCount) {
    PagedList list;
    list.firstPageArrived(list.firstPage(), pageCount);
    return list;
}

TEST(PagedListTest, PagesThroughToTheTotalAndNoFurther) {
    auto list = loaded("3");
    auto second = list.nextPage();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pageText(), "2");
    list.nextPageArrived(*second, true, "3");
    auto third = list.nextPage();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->pageText(), "3");
    list.nextPageArrived(*third, true, "3");
    EXPECT_EQ(list.page(), 4);
    EXPECT_FALSE(list.nextPage());
}

TEST(PagedListTest, NothingFurtherBeforeTheFirstPageHasArrived) {
    PagedList list;
    EXPECT_FALSE(list.nextPage());
    auto first = list.firstPage();
    EXPECT_FALSE(list.nextPage());
    list.firstPageArrived(first, "2");
    EXPECT_TRUE(list.nextPage());
}

TEST(PagedListTest, OneFurtherPageAtATime) {
    auto list = loaded("5");
    auto second = list.nextPage();
    ASSERT_TRUE(second);
    EXPECT_FALSE(list.nextPage());  // the last row shown again while page 2 is out
    list.nextPageArrived(*second, true, "5");
    auto third = list.nextPage();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->page, 3);
}

TEST(PagedListTest, ARefusedFurtherPageIsAskedForAgain) {
    auto list = loaded("3");
    auto second = list.nextPage();
    ASSERT_TRUE(second);
    list.nextPageArrived(*second, false, "");
    auto again = list.nextPage();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->page, 2);
}

TEST(PagedListTest, ANewFirstPageMakesEveryEarlierReplyStale) {
    auto list = loaded("4");
    auto second = list.nextPage();
    ASSERT_TRUE(second);
    auto first = list.firstPage();
    EXPECT_FALSE(list.isCurrent(*second));
    EXPECT_TRUE(list.isCurrent(first));
    EXPECT_FALSE(list.nextPage());             // none while the new first page is under way
    list.nextPageArrived(*second, true, "4");  // stale: changes nothing
    list.firstPageArrived(first, "4");
    auto next = list.nextPage();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->page, 2);
}

TEST(PagedListTest, OfTwoFirstPagesOnlyTheNewerCounts) {
    PagedList list;
    auto older = list.firstPage();
    auto newer = list.firstPage();
    list.firstPageArrived(older, "9");
    EXPECT_FALSE(list.nextPage());
    list.firstPageArrived(newer, "2");
    EXPECT_EQ(list.totalPage(), 2);
    EXPECT_TRUE(list.nextPage());
}

TEST(PagedListTest, APageTotalThatIsNoWholeNumberMeansNoFurtherPage) {
    for (std::string total : {"0", "", "2.5", " 2", "x", "1"}) {
        SCOPED_TRACE(total);
        auto list = loaded(total);
        EXPECT_FALSE(list.nextPage());
    }
    EXPECT_TRUE(loaded("2").nextPage());
}

TEST(PagedListTest, ShownRowsAreTheCountClampedToTheRowsHeld) {
    struct Case {
        std::string count;
        std::size_t held;
        std::size_t shown;
    } cases[] = {{"3", 5, 3},
                 {"10", 4, 4},
                 {"0", 4, 0},
                 {"-2", 4, 0},
                 {"", 4, 0},
                 {"3.0", 4, 0},
                 {"+3", 4, 0},
                 {"3 ", 4, 0},
                 {"7", 0, 0},
                 {"99999999999999999999", 4, 0},
                 {"9223372036854775807", 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(shownRowCount(c.count, c.held), c.shown);
    }
}

}  // namespace
