/*
 * Checks when table and collection views ask their data source for cells, which cells they keep,
 * and where rows and items stand. Most tests set a count, call reloadData and run the loop, since
 * configuring waits for the layout pass; recording data sources then show what was asked for and
 * in what order. The usual table is 440 high with rows of 44, so ten rows fill it, and the
 * expected offsets follow from that. The closing test compares two ways of placing rows, with and
 * without a delegate.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

using namespace platform;
using uitest::UiTest;

namespace {

// The cell keeps direct pointers to its subviews so that configuring needs no lookup; the
// registered factory must fill both before the cell is used.
struct TextCell : TableViewCell {
    std::shared_ptr<Label> label;
    std::shared_ptr<Button> button;
};

// A table's data source and delegate that records what the table asks for.
struct Rows : TableViewDataSource, TableViewDelegate {
    int count = 0;
    // Counts how often the table asks for its row count, which stands for the number of reload
    // passes with a single section.
    int countQueries = 0;
    std::vector<int> configured;
    std::vector<int> displayed;
    std::vector<int> selected;
    // Sees the dequeued cell before it is configured.
    std::function<void(TextCell&, int)> beforeConfigure;
    // Called before the cell is dequeued, which lets the paging test react to a row being asked
    // for.
    std::function<void(int)> onRow;

    int numberOfRowsInSection(TableView&, int) override {
        ++countQueries;
        return count;
    }
    std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& path) override {
        if (onRow) onRow(path.row);
        auto cell = table.dequeue<TextCell>("row", path);
        // Runs between dequeuing and configuring, the one moment when a reused cell still shows
        // what its previous row left behind.
        if (beforeConfigure) beforeConfigure(*cell, path.row);
        configured.push_back(path.row);
        cell->label->setText("row " + std::to_string(path.row));
        cell->setTag(path.row);
        return cell;
    }
    void willDisplayCell(TableView&, TableViewCell&, const IndexPath& path) override {
        displayed.push_back(path.row);
    }
    void didSelectRowAt(TableView&, const IndexPath& path) override {
        selected.push_back(path.row);
    }
};

// Both ends are included: range(0, 9) gives ten numbers. The end may be one below the start, which
// gives an empty list, but not less, as the size would turn negative before the cast.
std::vector<int> range(int from, int to) {
    std::vector<int> v(static_cast<std::size_t>(to - from + 1));
    std::iota(v.begin(), v.end(), from);
    return v;
}

// The members are public because the lambdas in the hidden-table test reach them through a
// TableViewTest reference, which protected access would not allow from a derived test class.
class TableViewTest : public UiTest {
  public:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<ViewController>();
        window = showInWindow(screen);
        table = makeView<TableView>("tableView", Rect{0, 0, 375, 440});
        table->setRowHeight(44);  // ten rows fill the table
        // Called when the table needs a cell that it cannot reuse, so cellsMade counts new cells
        // and not configured rows.
        table->registerCell("row", [this] {
            ++cellsMade;
            auto cell = std::make_shared<TextCell>();
            cell->label = makeView<Label>("labelTitle", Rect{0, 0, 300, 44});
            cell->button = makeView<Button>("btnMore", Rect{300, 0, 75, 44});
            cell->contentView()->addSubview(cell->label);
            cell->contentView()->addSubview(cell->button);
            return cell;
        });
        rows = std::make_shared<Rows>();
        table->setDataSource(rows);
        table->setDelegate(rows);
        screen->view()->addSubview(table);
    }

    std::shared_ptr<ViewController> screen;
    std::shared_ptr<Window> window;
    std::shared_ptr<TableView> table;
    std::shared_ptr<Rows> rows;
    int cellsMade = 0;
};

TEST_F(TableViewTest, ReloadWaitsForTheLayoutPassAfterTheCurrentTask) {
    // Lets the first layout pass go by with zero rows, so that it adds nothing to the counts taken
    // below.
    runLoop();
    ASSERT_TRUE(rows->configured.empty());  // no rows yet

    std::vector<int> configuredDuringTask;
    // The task only runs inside runLoop, so the local variables it captures by reference are still
    // alive. It copies the configured list after the third reload to show that reloadData does not
    // configure anything on the spot.
    Queue::main().async([&] {
        rows->count = 3;
        table->reloadData();
        table->reloadData();
        table->reloadData();
        configuredDuringTask = rows->configured;
    });
    // Read after the task is queued but before it runs, so the difference covers just the pass
    // that follows the three reloads.
    const int queriesBefore = rows->countQueries;
    runLoop();

    EXPECT_TRUE(configuredDuringTask.empty());
    EXPECT_EQ(rows->configured, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rows->countQueries - queriesBefore, 1) << "several reloads coalesce into one pass";
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
}

TEST_F(TableViewTest, OnlyRowsInTheVisibleWindowAreConfiguredAndAnnounced) {
    rows->count = 50;
    table->reloadData();
    runLoop();

    EXPECT_EQ(rows->configured, range(0, 9));
    EXPECT_EQ(rows->displayed, range(0, 9));
    EXPECT_NE(table->cellForRowAt({9}), nullptr);
    // Row 10 starts at 440, exactly the bottom edge of the table, and touching the edge does not
    // count as visible.
    EXPECT_EQ(table->cellForRowAt({10}), nullptr) << "only a visible row answers";
    EXPECT_EQ(table->cellForRowAt({9})->find<Label>("labelTitle")->text(), "row 9");
    EXPECT_EQ(table->contentSize(), (Size{375, 50 * 44}));
}

TEST_F(TableViewTest, ScrollingThroughAnnouncesEveryRowOnTheWayOnce) {
    rows->count = 50;
    table->reloadData();
    runLoop();

    // No loop run follows: scrollThrough lays out the rows it passes by itself. It stops with row
    // 27 at the bottom, offset 28 * 44 - 440 = 792, so rows 18 to 27 are visible.
    ASSERT_TRUE(table->scrollThrough({27}));
    EXPECT_EQ(rows->displayed, range(0, 27)) << "each row comes into view once, in order";
    EXPECT_NE(table->cellForRowAt({27}), nullptr);
    EXPECT_EQ(table->cellForRowAt({5}), nullptr) << "rows that left the window answer nothing";
    // Without reuse, 28 rows would need 28 cells. Ten are visible at a time, and the limit leaves
    // room for two more.
    EXPECT_LE(cellsMade, 12) << "rows leaving the window are reused";
    EXPECT_FALSE(table->scrollThrough({50})) << "no such row";
}

TEST_F(TableViewTest, AScrolledTableReloadedWithFewerRowsShowsAndAnnouncesThem) {
    rows->count = 50;
    table->reloadData();
    runLoop();
    ASSERT_TRUE(table->scrollThrough({45}));
    // Makes sure that the offset lies beyond the end of the three rows to come, 132; otherwise the
    // reload would have nothing to correct.
    ASSERT_GT(table->contentOffset().y, 3 * 44);

    rows->displayed.clear();
    rows->count = 3;
    table->reloadData();
    runLoop();
    // Three rows take 132 of the 440, so there is nothing to scroll and zero is the only valid
    // offset.
    EXPECT_EQ(table->contentOffset().y, 0) << "the offset follows the shorter contents";
    EXPECT_EQ(table->indexPathsForVisibleRows(),
              (std::vector<IndexPath>{IndexPath(0), IndexPath(1), IndexPath(2)}));
    EXPECT_EQ(rows->displayed, range(0, 2));

    // Shrinking but still longer than the table: the last rows stay in view.
    rows->count = 50;
    table->reloadData();
    runLoop();
    ASSERT_TRUE(table->scrollThrough({49}));
    rows->displayed.clear();
    rows->count = 20;
    table->reloadData();
    runLoop();
    // The table stood at 50 * 44 - 440 = 1760. Twenty rows are 880 high, so the offset is pulled
    // back to 440, where row 10 is the first visible one.
    EXPECT_EQ(table->contentOffset().y, 20 * 44 - 440);
    EXPECT_EQ(rows->displayed, range(10, 19));
}

TEST_F(TableViewTest, ScrollToRowConfiguresInTheNextLayoutPass) {
    rows->count = 30;
    table->reloadData();
    runLoop();

    // The offset moves at once but the cells do not: until the loop runs, row 29 has no cell even
    // though it lies in view.
    table->scrollToRow({29}, ScrollPosition::bottom);
    EXPECT_EQ(table->contentOffset().y, 30 * 44 - 440);
    EXPECT_EQ(table->cellForRowAt({29}), nullptr);
    runLoop();
    EXPECT_NE(table->cellForRowAt({29}), nullptr);
    // The offset of 880 divided by 44 gives row 20 as the first visible one, and ten rows reach to
    // 29.
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), IndexPath(20));

    table->scrollToRow({0}, ScrollPosition::top);
    runLoop();
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_NE(table->cellForRowAt({0}), nullptr);
}

TEST_F(TableViewTest, AHiddenTableConfiguresNothingUntilShown) {
    // Each case must undo in show what it did in hide, as all of them run in turn on the same
    // table.
    struct Case {
        const char* what;
        std::function<void(TableViewTest&)> hide;
        std::function<void(TableViewTest&)> show;
    };
    const std::vector<Case> cases = {
        {"the table itself", [](TableViewTest& t) { t.table->setHidden(true); },
         [](TableViewTest& t) { t.table->setHidden(false); }},
        {"its superview", [](TableViewTest& t) { t.screen->view()->setHidden(true); },
         [](TableViewTest& t) { t.screen->view()->setHidden(false); }},
        {"out of the window", [](TableViewTest& t) { t.table->removeFromSuperview(); },
         [](TableViewTest& t) { t.screen->view()->addSubview(t.table); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case has configured the same four rows, so the list is emptied before the
        // table is hidden again.
        rows->configured.clear();
        c.hide(*this);
        rows->count = 4;
        table->reloadData();
        runLoop();
        EXPECT_TRUE(rows->configured.empty());
        // The reload is kept and not dropped, so showing the table is enough to carry it out
        // without another reloadData.
        EXPECT_TRUE(table->hasPendingReload());

        c.show(*this);
        runLoop();
        EXPECT_EQ(rows->configured, range(0, 3));
        EXPECT_FALSE(table->hasPendingReload());
    }
}

TEST_F(TableViewTest, AReusedCellKeepsItsTitlesTagsAndTargets) {
    struct Target {
        int taps = 0;
    };
    auto target = std::make_shared<Target>();
    std::vector<std::string> seenTexts;
    std::vector<std::int64_t> seenTags;
    std::vector<std::size_t> seenTargets;
    rows->count = 40;
    rows->beforeConfigure = [&](TextCell& cell, int row) {
        // The first ten rows each get a new cell and add one target to it. Later rows add none, so
        // a target found there must come from the cell's earlier use.
        if (row < 10) {
            cell.button->addAction(Action::make(target, "tap", [](Target& t, View&) { ++t.taps; }),
                                   ControlEvent::touchUpInside);
            return;
        }
        seenTexts.push_back(cell.label->text());
        seenTags.push_back(cell.tag());
        seenTargets.push_back(cell.button->actions(ControlEvent::touchUpInside).size());
    };
    table->reloadData();
    runLoop();
    // Rows 10 to 19 come into view one after another, each taking over a cell that one of rows 0
    // to 9 has left.
    ASSERT_TRUE(table->scrollThrough({19}));

    ASSERT_EQ(seenTexts.size(), 10u);
    for (std::size_t i = 0; i < seenTexts.size(); ++i) {
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // the prefix "row ".
        EXPECT_EQ(seenTexts[i].rfind("row ", 0), 0u)
            << "the old title is still there: " << seenTexts[i];
        // A tag below 10 shows that the cell last served one of the first ten rows, so no cell was
        // used twice on the way to row 19.
        EXPECT_LT(seenTags[i], 10);
        EXPECT_EQ(seenTargets[i], 1u) << "the old target is still connected";
    }
    table->cellForRowAt({15})->find<Button>("btnMore")->userTap();
    // The target was added for an earlier row, yet a tap on row 15 reaches it. A screen that adds
    // a target on every configure would therefore collect several on one cell.
    EXPECT_EQ(target->taps, 1);
}

TEST_F(TableViewTest, ShowingTheLastRowAsksForTheNextPageWhichAppendsRows) {
    // The paged screens: configuring the last row asks for more; the reply appends and reloads.
    int requests = 0;
    rows->count = 10;
    rows->onRow = [&](int row) {
        // With 10 rows the condition holds for row 9. After the page arrives the last row is 19,
        // so configuring row 9 again asks for nothing and the chain stops until someone scrolls.
        if (row >= rows->count - 1) {
            ++requests;
            // The rows are appended in a later task because this runs while the table is asking
            // for a cell; changing the count here would alter it in the middle of a layout pass.
            Queue::main().async([&] {
                rows->count += 10;
                table->reloadData();
            });
        }
    };
    table->reloadData();
    // One call is enough for the whole chain: the first layout pass, the reply it queues and the
    // pass for the reload.
    runLoop();
    EXPECT_EQ(requests, 1) << "row 9 is visible at once";
    EXPECT_EQ(table->numberOfRowsInSection(0), 20);

    ASSERT_TRUE(table->scrollThrough({19}));
    runLoop();
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 30);
    EXPECT_NE(table->cellForRowAt({19}), nullptr);
}

TEST_F(TableViewTest, SelectionByTheMemberTellsTheDelegateButNotInCode) {
    rows->count = 20;
    table->reloadData();
    runLoop();

    // A selection made in code marks the cell but does not call the delegate, so selected stays
    // empty.
    table->selectRow(IndexPath{2});
    EXPECT_TRUE(rows->selected.empty());
    EXPECT_TRUE(table->cellForRowAt({2})->isSelected());

    // Row 15 lies below the visible rows 0 to 9, so the table has to scroll before the cell can be
    // asked for.
    EXPECT_TRUE(table->userSelectRow({15}));
    EXPECT_EQ(rows->selected, (std::vector<int>{15}));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath{15});
    EXPECT_NE(table->cellForRowAt({15}), nullptr) << "the row was scrolled into view";
    // Twenty rows end at index 19, so row 20 is refused.
    EXPECT_FALSE(table->userSelectRow({20}));
}

TEST_F(TableViewTest, RowHeightsFromTheDelegate) {
    struct Tall : Rows {
        std::optional<double> heightForRowAt(TableView&, const IndexPath& path) override {
            return path.row == 0 ? 400.0 : 44.0;
        }
    };
    // Replaces the fixture's rows as source and delegate. No reloadData is called; running the
    // loop after the change is enough to load the new rows.
    auto tall = std::make_shared<Tall>();
    tall->count = 5;
    table->setDataSource(tall);
    table->setDelegate(tall);
    runLoop();
    // Row 0 fills 0 to 400 and row 1 fills 400 to 444, crossing the bottom edge at 440. Row 2
    // starts at 444 and is never asked for.
    EXPECT_EQ(tall->configured, (std::vector<int>{0, 1})) << "row 1 starts at 400 and shows partly";
    EXPECT_EQ(table->rectForRowAt({2}), (Rect{0, 444, 375, 44}));
}

TEST_F(TableViewTest, ARotatedTableKeepsItsRowsButTurnsTheirPlace) {
    rows->count = 3;
    // A half turn about the table's centre. Row 0 fills 0 to 44 from the top, so afterwards it
    // fills 396 to 440, while its full width keeps x at 0.
    table->setTransform(AffineTransform::rotation(-M_PI));
    table->reloadData();
    runLoop();
    ASSERT_NE(table->cellForRowAt({0}), nullptr);
    // Row 0 stands at the bottom of the turned table.
    EXPECT_EQ(table->cellForRowAt({0})->absoluteFrame(), (Rect{0, 396, 375, 44}));
}

using TableViewDeathTest = TableViewTest;

TEST_F(TableViewDeathTest, AnUnknownReuseIdentifierIsAPackagingError) {
    // The pattern allows any text between the fixed part of the message and the identifier.
    EXPECT_DEATH(table->dequeueReusableCell("nope"), "packaging error: no cell prototype .*nope");
}

// Collections

struct Card : CollectionViewCell {
    std::shared_ptr<Label> labelAmount;
};

struct Cards : CollectionViewDataSource, CollectionViewDelegate {
    int count = 3;
    std::vector<int> displayed;
    int numberOfItemsInSection(CollectionView&, int) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& view,
                                                      const IndexPath& path) override {
        auto card = view.dequeue<Card>("card", path);
        // The label is set each time a card is dequeued, since a reused card may still show
        // another item's text.
        card->labelAmount->setText("card " + std::to_string(path.item()));
        return card;
    }
    void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath& path) override {
        displayed.push_back(path.item());
    }
};

class CollectionViewTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<ViewController>();
        window = showInWindow(screen);
        collection = makeView<CollectionView>("collectionView", Rect{0, 100, 375, 200});
        collection->registerCell("card", [] {
            auto card = std::make_shared<Card>();
            card->labelAmount = makeView<Label>("labelAmount", Rect{10, 10, 200, 30});
            card->contentView()->addSubview(card->labelAmount);
            return card;
        });
        cards = std::make_shared<Cards>();
        collection->setDataSource(cards);
        collection->setDelegate(cards);
        screen->view()->addSubview(collection);
    }

    std::shared_ptr<ViewController> screen;
    std::shared_ptr<Window> window;
    std::shared_ptr<CollectionView> collection;
    std::shared_ptr<Cards> cards;
};

TEST_F(CollectionViewTest, SidewaysCardsShowOneAtATimeAndScrollToTheCentre) {
    auto layout = collection->collectionViewLayout();
    // The layout is set up before the loop first runs, so the first pass already uses it and
    // displayed holds no items from the default layout.
    layout->setScrollDirection(ScrollDirection::horizontal);
    layout->setMinimumLineSpacing(0);
    layout->setItemSize({375, 200});
    runLoop();

    EXPECT_EQ(cards->displayed, (std::vector<int>{0}));
    EXPECT_NE(collection->cellForItemAt({0}), nullptr);
    EXPECT_EQ(collection->cellForItemAt({2}), nullptr) << "only a visible item answers";
    EXPECT_EQ(collection->contentSize(), (Size{3 * 375, 200}));

    collection->scrollToItem({2}, ScrollPosition::centeredHorizontally, true);
    runLoop();
    // Items are as wide as the view and have no gaps, so item 2 starts at 2 * 375 = 750 and is
    // centred there. That is also the furthest offset, 1125 - 375.
    EXPECT_EQ(collection->contentOffset(), (Point{750, 0}));
    ASSERT_NE(collection->cellForItemAt({2}), nullptr);
    EXPECT_EQ(collection->cellForItemAt({2})->find<Label>("labelAmount")->text(), "card 2");
    EXPECT_EQ(collection->cellForItemAt({0}), nullptr);
}

TEST_F(CollectionViewTest, AVerticalFlowWrapsItemsIntoLines) {
    auto layout = collection->collectionViewLayout();
    layout->setItemSize({100, 50});
    layout->setMinimumInteritemSpacing(10);
    layout->setMinimumLineSpacing(5);
    cards->count = 7;
    collection->reloadData();
    runLoop();

    // Three items and two gaps take 320 of the 375, and a fourth would need 430, so each line
    // holds three. Item 2 stands at 2 * (100 + 10) = 220.
    EXPECT_EQ(collection->rectForItemAt({2}), (Rect{220, 0, 100, 50}));
    EXPECT_EQ(collection->rectForItemAt({3}), (Rect{0, 55, 100, 50}));
    // Seven items make lines of three, three and one. The third line starts at 2 * (50 + 5) = 110
    // and ends at 160, which is the content height and fits within the view's 200.
    EXPECT_EQ(collection->rectForItemAt({6}), (Rect{0, 110, 100, 50}));
    EXPECT_EQ(collection->contentSize(), (Size{375, 160}));
    EXPECT_EQ(collection->indexPathsForVisibleItems().size(), 7u);
}

TEST_F(CollectionViewTest, ChangingTheItemSizeLaysTheItemsOutAgain) {
    collection->collectionViewLayout()->setScrollDirection(ScrollDirection::horizontal);
    collection->collectionViewLayout()->setItemSize({100, 200});
    runLoop();
    EXPECT_EQ(collection->indexPathsForVisibleItems().size(), 3u);

    // There is no reloadData after these changes: setting the layout's values must be enough to
    // lay the items out again.
    collection->collectionViewLayout()->setMinimumLineSpacing(0);
    collection->collectionViewLayout()->setItemSize({375, 200});
    runLoop();
    // Item 1 now starts at 375, the right edge of the view, so item 0 is the only one visible.
    EXPECT_EQ(collection->indexPathsForVisibleItems(), (std::vector<IndexPath>{IndexPath(0)}));
    EXPECT_EQ(collection->cellForItemAt({0})->frame(), (Rect{0, 0, 375, 200}));
}

}  // namespace

namespace {

// Sections of given sizes; the table asks for their rows.
struct SectionRows : TableViewDataSource {
    std::vector<int> sizes;
    int numberOfSections(TableView&) override { return static_cast<int>(sizes.size()); }
    // at() throws for a section that does not exist, so a table that asks beyond numberOfSections
    // fails loudly.
    int numberOfRowsInSection(TableView&, int section) override { return sizes.at(section); }
    std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& path) override {
        return table.dequeueReusableCell("row", path);
    }
};

// A delegate that sizes no row: the table then keeps every row's frame.
struct SizesNothing : TableViewDelegate {};

class UniformRowsTest : public UiTest {
  public:
    // A null delegate is left unset, which gives a table that works its rows out from the one
    // height. Both kinds share the same data source, so their rows can be compared directly.
    std::shared_ptr<TableView> makeTable(const std::shared_ptr<TableViewDelegate>& delegate) {
        auto table = makeView<TableView>("tableView", Rect{0, 0, 375, 440});
        table->setRowHeight(44);
        table->registerCell("row", [] { return std::make_shared<TableViewCell>(); });
        table->setDataSource(rows);
        if (delegate) table->setDelegate(delegate);
        screen->view()->addSubview(table);
        return table;
    }

    std::shared_ptr<ViewController> screen = std::make_shared<ViewController>();
    std::shared_ptr<SectionRows> rows = std::make_shared<SectionRows>();
    std::shared_ptr<SizesNothing> sizesNothing = std::make_shared<SizesNothing>();
};

// Rows of the table's one height are worked out when asked for; they stand exactly where kept
// frames would put them, through empty sections and at any offset.
TEST_F(UniformRowsTest, RowsOfOneHeightStandWhereKeptFramesWouldPutThem) {
    auto window = showInWindow(screen);
    // The empty sections stand between, next to and behind others, so finding a row from an offset
    // has to step over them. The total is 3 + 25 + 1 + 40 = 69 rows.
    rows->sizes = {3, 0, 0, 25, 1, 0, 40};
    auto uniform = makeTable(nullptr);
    auto kept = makeTable(sizesNothing);
    runLoop();
    ASSERT_EQ(uniform->contentSize(), kept->contentSize());
    EXPECT_EQ(uniform->contentSize(), (Size{375, 69 * 44}));
    // At 132 the first visible row is the first of section 3, right behind two empty sections. At
    // 1100, which is 25 * 44, the view runs from row 22 of section 3 through section 4 and past
    // the empty section 5 into section 6. Offsets such as 10 and 150.5 cut through a row.
    for (double offset : {0.0, 10.0, 132.0, 150.5, 1100.0, 2596.0, 69 * 44 - 440.0}) {
        uniform->setContentOffset({0, offset});
        kept->setContentOffset({0, offset});
        runLoop();
        // Guards the comparison below, which would also pass if both tables showed nothing.
        EXPECT_GE(kept->indexPathsForVisibleRows().size(), 10u) << "offset " << offset;
        EXPECT_EQ(uniform->indexPathsForVisibleRows(), kept->indexPathsForVisibleRows())
            << "offset " << offset;
        for (const auto& path : kept->indexPathsForVisibleRows()) {
            EXPECT_EQ(uniform->rectForRowAt(path), kept->rectForRowAt(path)) << path;
            EXPECT_EQ(uniform->cellForRowAt(path)->frame(), kept->cellForRowAt(path)->frame());
        }
    }
    // The row comes first and the section second: section 4 has one row, so row 1 does not exist
    // there and its frame is empty.
    EXPECT_EQ(uniform->rectForRowAt({1, 4}), Rect{});  // no such row
    // Row 0 of section 4 follows the 3 rows of section 0 and the 25 of section 3, so it starts at
    // 28 * 44 = 1232.
    EXPECT_EQ(uniform->rectForRowAt({0, 4}), (Rect{0, 28 * 44, 375, 44}));
}

}  // namespace
