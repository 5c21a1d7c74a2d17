#include <gtest/gtest.h>

#include <string>

#include "app/screen/PagedList.h"

namespace {

// A list whose first page arrived with the given page total.
PagedList loaded(std::string pageCount) {
    PagedList list;
    list.firstPageArrived(list.firstPage(), pageCount);
    return list;
}

TEST(PagedListTest, PagesThroughToTheTotalAndNoFurther) {
    auto list = loaded("3");
    EXPECT_TRUE(list.hasMorePages());
    auto second = list.nextPage();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pageText(), "2");
    list.nextPageArrived(*second, true, "3", 10);
    EXPECT_TRUE(list.hasMorePages());
    auto third = list.nextPage();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->pageText(), "3");
    list.nextPageArrived(*third, true, "3", 10);
    EXPECT_EQ(list.page(), 4);
    EXPECT_FALSE(list.hasMorePages());
    EXPECT_FALSE(list.nextPage());
}

TEST(PagedListTest, NothingFurtherBeforeTheFirstPageHasArrived) {
    PagedList list;
    EXPECT_FALSE(list.nextPage());
    auto first = list.firstPage();
    EXPECT_FALSE(list.hasMorePages());
    EXPECT_FALSE(list.nextPage());
    list.firstPageArrived(first, "2");
    EXPECT_TRUE(list.nextPage());
}

TEST(PagedListTest, OneFurtherPageAtATime) {
    auto list = loaded("5");
    auto second = list.nextPage();
    ASSERT_TRUE(second);
    EXPECT_FALSE(list.nextPage());  // the last row shown again while page 2 is out
    list.nextPageArrived(*second, true, "5", 10);
    auto third = list.nextPage();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->page, 3);
}

TEST(PagedListTest, ARefusedFurtherPageIsAskedForAgain) {
    auto list = loaded("3");
    auto second = list.nextPage();
    ASSERT_TRUE(second);
    list.nextPageArrived(*second, false, "", 0);
    auto again = list.nextPage();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->page, 2);
}

TEST(PagedListTest, AFirstPageAskedForOnceOneIsInMakesEveryEarlierReplyStale) {
    auto list = loaded("4");
    auto second = list.nextPage();
    ASSERT_TRUE(second);
    auto first = list.firstPage();
    EXPECT_FALSE(list.isCurrent(*second));
    EXPECT_TRUE(list.isCurrent(first));
    EXPECT_FALSE(list.nextPage());                 // none while the new first page is under way
    list.nextPageArrived(*second, true, "4", 10);  // stale: changes nothing
    list.firstPageArrived(first, "4");
    auto next = list.nextPage();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->page, 2);
}

// The two first pages of a first showing (or a repeat after a renewed token) ask for one list:
// each reply, in the order it comes, is a first page of it.
TEST(PagedListTest, FirstPagesAskedForBeforeAnyArrivesAreOneList) {
    PagedList list;
    auto older = list.firstPage();
    auto newer = list.firstPage();
    EXPECT_TRUE(list.isCurrent(older));
    EXPECT_TRUE(list.isCurrent(newer));
    list.firstPageArrived(newer, "2");
    EXPECT_TRUE(list.isCurrent(older));
    list.firstPageArrived(older, "9");
    EXPECT_EQ(list.totalPage(), 9);
    auto second = list.nextPage();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->page, 2);
}

// A first page answered while page 2 is out leaves page 2 to follow it; a later page would
// leave a gap and is dropped.
TEST(PagedListTest, AFirstPageArrivingLateKeepsOnlyPageTwoUnderWay) {
    PagedList list;
    auto first = list.firstPage();
    auto again = list.firstPage();
    list.firstPageArrived(first, "5");
    auto second = list.nextPage();
    ASSERT_TRUE(second);
    list.firstPageArrived(again, "5");
    EXPECT_TRUE(list.isCurrent(*second));
    EXPECT_FALSE(list.nextPage());  // page 2 is still out
    list.nextPageArrived(*second, true, "5", 10);
    auto third = list.nextPage();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->page, 3);

    PagedList later;
    auto one = later.firstPage();
    auto two = later.firstPage();
    later.firstPageArrived(one, "5");
    auto page2 = later.nextPage();
    later.nextPageArrived(*page2, true, "5", 10);
    auto page3 = later.nextPage();
    ASSERT_TRUE(page3);
    later.firstPageArrived(two, "5");
    EXPECT_FALSE(later.isCurrent(*page3));
    auto restart = later.nextPage();
    ASSERT_TRUE(restart);
    EXPECT_EQ(restart->page, 2);
}

TEST(PagedListTest, RowsOfAnotherKindAreAnotherList) {
    PagedList list;
    auto all = list.firstPage("0");
    auto mine = list.firstPage("1");
    EXPECT_FALSE(list.isCurrent(all));
    EXPECT_TRUE(list.isCurrent(mine));
    auto mineAgain = list.firstPage("1");
    EXPECT_TRUE(list.isCurrent(mine));
    EXPECT_TRUE(list.isCurrent(mineAgain));
}

// Whatever page total the service claims, a further page without rows is the last one asked
// for, until the list starts again from its first page.
TEST(PagedListTest, AFurtherPageWithoutRowsEndsThePaging) {
    auto list = loaded("1000000000000000000");
    auto second = list.nextPage();
    ASSERT_TRUE(second);
    list.nextPageArrived(*second, true, "1000000000000000000", 0);
    EXPECT_FALSE(list.hasMorePages());
    EXPECT_FALSE(list.nextPage());
    EXPECT_FALSE(list.nextPage());
    list.firstPageArrived(list.firstPage(), "1000000000000000000");
    EXPECT_TRUE(list.hasMorePages());
    auto again = list.nextPage();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->page, 2);
    // A refused page brings no rows but ends nothing: it is asked for again.
    list.nextPageArrived(*again, false, "", 0);
    EXPECT_TRUE(list.nextPage());
}

TEST(PagedListTest, APageTotalThatIsNoWholeNumberMeansNoFurtherPage) {
    for (std::string total : {"0", "", "2.5", " 2", "x", "1"}) {
        SCOPED_TRACE(total);
        auto list = loaded(total);
        EXPECT_FALSE(list.hasMorePages());
        EXPECT_FALSE(list.nextPage());
    }
    EXPECT_TRUE(loaded("2").hasMorePages());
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
