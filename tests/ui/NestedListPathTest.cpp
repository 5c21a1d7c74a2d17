// Views inside a list that is itself inside a cell: LIST/ROW/LIST/ROW/ID.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UiTestFixture.h"
#include "platform/display/ScreenCommands.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"

using namespace platform;
using uitest::UiTest;

namespace {

struct InnerCell : TableViewCell {
    std::shared_ptr<Button> button;
};

struct OuterCell : CollectionViewCell {
    std::shared_ptr<TableView> inner;
};

// Two pages of a collection, each holding a table of four rows with a button each; a tap
// on a button records "page/row".
class NestedListScreen : public ViewController,
                         public CollectionViewDataSource,
                         public TableViewDataSource {
  public:
    std::string className() const override { return "NestedListScreen"; }

    // Each page is as wide as the collection (375) and the line spacing is 0, so page 0 fills the
    // view and page 1 begins at x = 375, just outside it. The "not in view" check on "pages/1"
    // depends on that geometry.
    void loadView() override {
        auto root = std::make_shared<View>(Rect{0, 0, 375, 667});
        collection = makeView<CollectionView>("pages", Rect{0, 0, 375, 300});
        collection->collectionViewLayout()->setScrollDirection(ScrollDirection::horizontal);
        collection->collectionViewLayout()->setItemSize({375, 300});
        collection->collectionViewLayout()->setMinimumLineSpacing(0);
        collection->registerCell("page", [] {
            auto cell = std::make_shared<OuterCell>();
            // At 120 high the table shows row 1 but not row 3 until it scrolls; both tests count
            // on this, so keep the height and the row count in step.
            cell->inner = makeView<TableView>("rows", Rect{0, 0, 375, 120});
            cell->inner->registerCell("row", [] {
                auto row = std::make_shared<InnerCell>();
                row->button = makeView<Button>("btnRow", Rect{10, 5, 100, 30});
                row->contentView()->addSubview(row->button);
                return row;
            });
            cell->contentView()->addSubview(cell->inner);
            return cell;
        });
        root->addSubview(collection);
        setView(root);
    }
    // Waits for viewDidLoad because `collection` exists only once loadView has run.
    void viewDidLoad() override { collection->setDataSource(sharedAs<CollectionViewDataSource>()); }

    int numberOfItemsInSection(CollectionView&, int) override { return 2; }
    // The tag has to be set before reloadData, since the inner cellForRowAt reads it to name its
    // buttons. The reload also replaces rows that a reused page cell still shows for another page.
    std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& view,
                                                      const IndexPath& path) override {
        auto cell = view.dequeue<OuterCell>("page", path);
        cell->inner->setTag(path.item());
        cell->inner->setDataSource(sharedAs<TableViewDataSource>());
        cell->inner->reloadData();
        return cell;
    }
    int numberOfRowsInSection(TableView&, int) override { return 4; }
    // Serves the inner tables of both pages; the table's tag tells them apart, so row 3 on page 0
    // is named "0/3".
    std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& path) override {
        auto cell = table.dequeue<InnerCell>("row", path);
        const std::string name = std::to_string(table.tag()) + "/" + std::to_string(path.row);
        cell->button->setTitle(name);
        // A reused row still carries the action of the row it showed before, and without this a
        // tap would run both.
        cell->button->removeAllTargets();
        // `name` is captured by value because the local is gone when the tap comes. `this` is a
        // plain pointer, so the screen has to outlive its buttons' taps; the fixture holds it.
        cell->button->addAction(Action::block("tapped", [this, name](View&) { tapped = name; }),
                                ControlEvent::touchUpInside);
        return cell;
    }

    std::shared_ptr<CollectionView> collection;
    // Holds just the latest tap and is empty before the first one.
    std::string tapped;
};

class NestedListPathTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<NestedListScreen>();
        window = showInWindow(screen);
        commands = std::make_unique<ScreenCommands>(window);
    }

    std::shared_ptr<NestedListScreen> screen;
    std::shared_ptr<Window> window;
    std::unique_ptr<ScreenCommands> commands;
};

TEST_F(NestedListPathTest, ReachesAViewInARowOfAListInsideACell) {
    EXPECT_TRUE(commands->tap("pages/0/rows/1/btnRow").ok());
    EXPECT_EQ(screen->tapped, "0/1");
    // The inner list scrolls by its own three-part path first.
    EXPECT_TRUE(commands->scroll("pages/0/rows", 3).ok());
    // The loop runs between the scroll and the tap, so row 3 is looked up after the scroll's
    // pending work.
    runLoop();
    EXPECT_TRUE(commands->tap("pages/0/rows/3/btnRow").ok());
    EXPECT_EQ(screen->tapped, "0/3");
}

// The paths break at different depths, and the message quotes the list by the path walked so far:
// "pages" for the outer one, "pages/0/rows" for the inner one.
TEST_F(NestedListPathTest, SaysWhichPartOfThePathFails) {
    EXPECT_EQ(commands->find("pages/1/rows/0/btnRow").error,
              "row 1 of \"pages\" is not in view (scroll to it first)");
    // Rows run from 0 to 3, so 9 does not exist at all, which is a different error from row 3
    // existing but being scrolled out.
    EXPECT_EQ(commands->find("pages/0/rows/9/btnRow").error, "\"pages/0/rows\" has no row 9");
    EXPECT_EQ(commands->find("pages/0/rows/3/btnRow").error,
              "row 3 of \"pages/0/rows\" is not in view (scroll to it first)");
    EXPECT_EQ(commands->find("pages/0/lines/0/btnRow").error,
              "no view \"lines\" in row 0 of \"pages\"");
    EXPECT_EQ(commands->find("pages/0/rows/0/btnNone").error,
              "no view \"btnNone\" in row 0 of \"pages/0/rows\"");
    // A sixth part leaves a row without a view after it; well-formed paths here have one, three or
    // five parts.
    EXPECT_EQ(commands->find("pages/0/rows/0/btnRow/x").error,
              "malformed view path \"pages/0/rows/0/btnRow/x\" (ID or LIST/ROW/ID)");
    EXPECT_EQ(commands->find("pages/0/rows/x/btnRow").error,
              "malformed row in \"pages/0/rows/x/btnRow\"");
}

}  // namespace
