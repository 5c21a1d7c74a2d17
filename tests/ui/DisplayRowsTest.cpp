// What the dump shows inside rows (each cell's own views under its row line) and the pictures
// that buttons show.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "UiTestFixture.h"
#include "platform/display/Display.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

using namespace platform;
using uitest::UiTest;

namespace {

// The row type of the nested lists. The "innerRow" factory creates btnInner and puts it into the
// content view; cellForRowAt sets its title after dequeue, so the pointer must be filled in the
// factory.
struct InnerRow : TableViewCell {
    std::shared_ptr<Button> btnInner;
};

// A row with a caption, a value, an empty field, a segment, a mark, a picture-only button and
// a list of its own.
struct FormRow : TableViewCell {
    // These pointers share the views that the content view also holds, so cellForRowAt can fill a
    // row without searching for them. The caption and the hidden label have no pointer, since
    // nothing changes them after the factory has run.
    std::shared_ptr<Label> labelValue;
    std::shared_ptr<TextField> fieldNew;
    std::shared_ptr<SegmentedControl> segmentHand;
    std::shared_ptr<ImageView> mark;
    std::shared_ptr<Button> btnIcon;
    std::shared_ptr<TableView> inner;
};

// One object is the data source of the outer list and of each row's inner list. Both callbacks
// tell the two apart by comparing the table's address with list, so any table other than list is
// treated as an inner one.
class RowsScreen : public ViewController, public TableViewDataSource {
  public:
    std::string className() const override { return "RowsScreen"; }

    void loadView() override {
        auto root = std::make_shared<View>(Rect{0, 0, 375, 667});
        // The button carries one picture for its normal state and one for selected, so the dump's
        // picture line can be checked against the state it is in.
        btnMessage = makeView<Button>("btnMessage", Rect{325, 20, 40, 30});
        btnMessage->setImage(Image::named("message_icon"));
        btnMessage->setImage(Image::named("message_icon_r"), ControlState::selected);
        root->addSubview(btnMessage);
        auto decoration = makeView<ImageView>("", Rect{0, 0, 375, 60});  // not in a row
        // It has no identifier and no line in rowsDump, while the equally unnamed mark inside row
        // 0 does have one.
        decoration->setImage(Image::named("background"));
        root->addSubview(decoration);
        list = makeView<TableView>("list", Rect{0, 60, 375, 600});
        // Tall enough for the inner list, which ends at 120 + 100 = 220. Two rows take 500 of the
        // list's 600 points, so both are in view and both appear in the dump.
        list->setRowHeight(250);
        list->registerCell("form", [] {
            auto cell = std::make_shared<FormRow>();
            auto& content = *cell->contentView();
            auto caption = makeView<Label>("", Rect{10, 5, 80, 20});
            caption->setText("Phone");
            content.addSubview(caption);
            cell->labelValue = makeView<Label>("labelValue", Rect{100, 5, 200, 20});
            content.addSubview(cell->labelValue);
            cell->mark = makeView<ImageView>("", Rect{320, 5, 20, 20});
            content.addSubview(cell->mark);
            auto hidden = makeView<Label>("labelHidden", Rect{10, 30, 80, 20});
            // The label gets a text so that its absence from the dump can only come from being
            // hidden, not from being empty.
            hidden->setText("hidden");
            hidden->setHidden(true);
            content.addSubview(hidden);
            cell->fieldNew = makeView<TextField>("fieldNew", Rect{10, 40, 200, 30});
            cell->fieldNew->setPlaceholder("New e-mail");
            content.addSubview(cell->fieldNew);
            cell->segmentHand = makeView<SegmentedControl>("segmentHand", Rect{10, 80, 200, 30});
            cell->segmentHand->insertSegment(std::optional<std::string>("Left"), 0);
            cell->segmentHand->insertSegment(std::optional<std::string>("Right"), 1);
            cell->segmentHand->setSelectedSegmentIndex(0);
            content.addSubview(cell->segmentHand);
            cell->btnIcon = makeView<Button>("btnIcon", Rect{320, 80, 40, 30});
            cell->btnIcon->setImage(Image::named("more"));
            content.addSubview(cell->btnIcon);
            cell->inner = makeView<TableView>("inner", Rect{10, 120, 355, 100});
            // The single inner row of 40 fits the inner list's height of 100, so the dump lists it
            // without any scrolling.
            cell->inner->setRowHeight(40);
            cell->inner->registerCell("innerRow", [] {
                auto row = std::make_shared<InnerRow>();
                row->btnInner = makeView<Button>("btnInner", Rect{10, 5, 100, 30});
                row->contentView()->addSubview(row->btnInner);
                return row;
            });
            content.addSubview(cell->inner);
            return cell;
        });
        root->addSubview(list);
        setView(root);
    }
    // The list exists only once loadView has run, so the data source is set here and not in a
    // constructor.
    void viewDidLoad() override { list->setDataSource(sharedAs<TableViewDataSource>()); }

    int numberOfRowsInSection(TableView& table, int) override {
        return &table == list.get() ? 2 : 1;
    }
    std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& path) override {
        if (&table != list.get()) {
            auto row = table.dequeue<InnerRow>("innerRow", path);
            // The tag holds the outer row's index, so row 1's inner button reads "Go 1" and the
            // dump shows which row an inner list belongs to.
            row->btnInner->setTitle("Go " + std::to_string(table.tag()));
            return row;
        }
        auto cell = table.dequeue<FormRow>("form", path);
        cell->labelValue->setText(path.row == 0 ? "+1 555 0100" : "+1 555 0199");
        // Only the first row is marked.
        cell->mark->setImage(path.row == 0 ? Image::named("check") : nullptr);
        // The tag must be set before reloadData, because the inner rows build their titles from it
        // when they are asked for.
        cell->inner->setTag(path.row);
        cell->inner->setDataSource(sharedAs<TableViewDataSource>());
        cell->inner->reloadData();
        return cell;
    }

    std::shared_ptr<Button> btnMessage;
    std::shared_ptr<TableView> list;
};

class DisplayRowsTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<RowsScreen>();
        window = showInWindow(screen);
    }

    // Feeds the script as piped input and returns all that was printed. An empty script still
    // gives one dump, the one printed before any command is read.
    std::string run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        DisplayOptions options;
        EXPECT_EQ(Display::run(window, in, out, options), 0);
        return out.str();
    }

    std::shared_ptr<RowsScreen> screen;
    std::shared_ptr<Window> window;
};

// A row's line starts with the value label and the field's text; the unnamed caption "Phone" is
// not part of it but has a line of its own below. Row 1 has no image line, because its mark has no
// picture.
const std::string rowsDump =
    "screen RowsScreen\n"
    "button btnMessage \"\"\n"
    "  picture \"message_icon\"\n"
    "table list rows 2\n"
    "  row 0 \"+1 555 0100 |  | \"\n"
    "      label - \"Phone\"\n"
    "      label labelValue \"+1 555 0100\"\n"
    "      image - \"check\"\n"
    "      field fieldNew \"\"\n"
    "        placeholder \"New e-mail\"\n"
    "      segment segmentHand 0 \"Left|Right\"\n"
    "      button btnIcon \"\"\n"
    "        picture \"more\"\n"
    "      table inner rows 1\n"
    "        row 0 \"Go 0\"\n"
    "            button btnInner \"Go 0\"\n"
    "  row 1 \"+1 555 0199 |  | \"\n"
    "      label - \"Phone\"\n"
    "      label labelValue \"+1 555 0199\"\n"
    "      field fieldNew \"\"\n"
    "        placeholder \"New e-mail\"\n"
    "      segment segmentHand 0 \"Left|Right\"\n"
    "      button btnIcon \"\"\n"
    "        picture \"more\"\n"
    "      table inner rows 1\n"
    "        row 0 \"Go 1\"\n"
    "            button btnInner \"Go 1\"\n";

TEST_F(DisplayRowsTest, ARowListsItsOwnViewsFourSpacesDeeper) {
    EXPECT_EQ(run(""), rowsDump);
}

// What a command changes inside a row shows under that row.
TEST_F(DisplayRowsTest, ARowShowsWhatTheMemberChangedInIt) {
    // The output holds three dumps: the first screen and one after each command. The commands
    // touch different rows, so each row can be checked for its own change and for the absence of
    // the other's.
    const std::string output =
        run("segment list/1/segmentHand 1\ntype list/0/fieldNew ann@example.com\n");
    // Only the last dump shows both changes together.
    const std::string last = output.substr(output.rfind("screen "));
    // With a text in the field the placeholder line is gone, and row 0's segment is still at 0.
    EXPECT_NE(last.find("  row 0 \"+1 555 0100 | ann@example.com | \"\n"
                        "      label - \"Phone\"\n"
                        "      label labelValue \"+1 555 0100\"\n"
                        "      image - \"check\"\n"
                        "      field fieldNew \"ann@example.com\"\n"
                        "      segment segmentHand 0 \"Left|Right\"\n"),
              std::string::npos)
        << last;
    // Row 0 no longer prints a placeholder, so a placeholder followed directly by segment 1 can
    // only be found in row 1.
    EXPECT_NE(last.find("        placeholder \"New e-mail\"\n"
                        "      segment segmentHand 1 \"Left|Right\"\n"),
              std::string::npos)
        << last;
    EXPECT_EQ(output.find("error:"), std::string::npos) << output;
}

TEST_F(DisplayRowsTest, AButtonShowsThePictureOfItsCurrentState) {
    screen->btnMessage->setSelected(true);
    EXPECT_NE(run("").find("button btnMessage \"\"\n  picture \"message_icon_r\"\n"),
              std::string::npos);
    // The button goes back to its normal state first, since setImage without a state replaces that
    // state's picture. With none left, the table line follows the button line directly.
    screen->btnMessage->setSelected(false);
    screen->btnMessage->setImage(nullptr);
    const std::string without = run("");
    EXPECT_NE(without.find("button btnMessage \"\"\ntable list"), std::string::npos) << without;
}

TEST_F(DisplayRowsTest, CompletionOffersEveryPathOnTheScreen) {
    ScreenCommands commands(window);
    // A view in a row is named by list, row index and identifier, and the pattern repeats for a
    // list inside a row, as in list/0/inner/0/btnInner. Unnamed views and the hidden label are not
    // offered.
    EXPECT_EQ(commands.paths(),
              (std::vector<std::string>{
                  "btnMessage", "list", "list/0/labelValue", "list/0/fieldNew",
                  "list/0/segmentHand", "list/0/btnIcon", "list/0/inner", "list/0/inner/0/btnInner",
                  "list/1/labelValue", "list/1/fieldNew", "list/1/segmentHand", "list/1/btnIcon",
                  "list/1/inner", "list/1/inner/0/btnInner"}));
    // Each path offered must also resolve, so completion and lookup have to agree on how a path is
    // written.
    for (const auto& path : commands.paths()) EXPECT_TRUE(commands.find(path)) << path;
}

}  // namespace
