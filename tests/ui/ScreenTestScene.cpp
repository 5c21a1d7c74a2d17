/*
 * Builds the view trees of the test screens in code and gives their controllers the behaviour that
 * tests observe. registerScenes ties each builder to a scene name; a builder fills the
 * controller's widget fields, and viewDidLoad then connects data sources and delegates to those
 * widgets. The sample screen's handlers append to `journal`, so a test can compare the exact order
 * of events. Deferred callbacks that need the sample screen hold it weakly and check it before
 * use, so they neither keep a dismissed screen alive nor touch a freed one.
 */
#include "ScreenTestScene.h"

#include <cstdint>
#include <fstream>

#include "platform/dispatch/Queue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;

namespace screentest {

namespace {

std::shared_ptr<View> buildSample(const std::shared_ptr<SampleViewController>& c) {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 667});
    // Returns the view with its own type, so one expression can both attach it to the root and
    // fill the typed field.
    auto add = [&root](auto view) {
        root->addSubview(view);
        return view;
    };
    c->labelTitle = add(makeView<Label>("labelTitle", Rect{20, 20, 335, 30}));
    c->labelTitle->setText("Sample \"screen\"\nline two");
    c->imageLogo = add(makeView<ImageView>("imageLogo", Rect{20, 60, 40, 40}));
    c->imageLogo->setImage(Image::named("logo"));

    // Two buttons on one line: read left to right.
    c->btnHelp = add(makeView<Button>("btnHelp", Rect{195, 110, 160, 44}));
    c->btnHelp->setTitle("Help");
    c->btnHelp->addTarget(c, "btnHelpClick", &SampleViewController::btnHelpClick,
                          ControlEvent::touchUpInside);
    // Added after btnHelp but placed to its left (x 20 against 195, same y), so subview order and
    // reading order differ.
    c->btnSend = add(makeView<Button>("btnSend", Rect{20, 110, 160, 44}));
    c->btnSend->setTitle("Send");
    c->btnSend->addTarget(c, "btnSendClick", &SampleViewController::btnSendClick,
                          ControlEvent::touchUpInside);

    c->textFieldName = add(makeView<TextField>("textFieldName", Rect{20, 160, 335, 34}));
    c->textFieldName->setPlaceholder("Name");
    c->textFieldName->addTarget(c, "textFieldNameChanged",
                                &SampleViewController::textFieldNameChanged,
                                ControlEvent::editingChanged);
    c->textFieldPassword = add(makeView<TextField>("textFieldPassword", Rect{20, 200, 335, 34}));
    c->textFieldPassword->setSecureTextEntry(true);
    c->textFieldPassword->setText("abc");
    c->textFieldPassword->addTarget(c, "textFieldPasswordChanged",
                                    &SampleViewController::textFieldPasswordChanged,
                                    ControlEvent::editingChanged);

    c->segmentFilter =
        add(makeView<SegmentedControl>("segmentFilter", Rect{20, 240, 335, 30},
                                       std::vector<std::string>{"All", "Sent", "Received"}));
    c->segmentFilter->setSelectedSegmentIndex(0);
    c->segmentFilter->addTarget(c, "segmentFilterChanged",
                                &SampleViewController::segmentFilterChanged,
                                ControlEvent::valueChanged);

    // Has no rows yet; viewDidLoad sets its data source and loads it.
    c->pickerColor = add(makeView<PickerView>("pickerColor", Rect{20, 276, 335, 60}));

    c->tableView = add(makeView<TableView>("tableView", Rect{0, 340, 375, 132}));
    // The height of 132 is 3 * 44, so rows 0 to 2 show at first, and rows 3 and 4 of the five need
    // a scroll.
    c->tableView->setRowHeight(44);  // three rows in view
    // The table keeps the cell factory and the screen keeps the table, so a strong capture here
    // would close a cycle and the screen would never be freed.
    std::weak_ptr<SampleViewController> weak = c;
    // Does only what is the same for every row. The target is attached once per cell, and
    // cellForRowAt later sets the text and the tag by which the shared handler tells rows apart.
    c->tableView->registerCell("rowCell", [weak] {
        auto cell = std::make_shared<RowCell>();
        cell->labelRow = makeView<Label>("labelRow", Rect{15, 0, 250, 44});
        cell->btnMore = makeView<Button>("btnMore", Rect{280, 0, 80, 44});
        cell->btnMore->setTitle("More");
        if (auto screen = weak.lock())
            cell->btnMore->addTarget(screen, "btnMoreClick", &SampleViewController::btnMoreClick,
                                     ControlEvent::touchUpInside);
        cell->contentView()->addSubview(cell->labelRow);
        cell->contentView()->addSubview(cell->btnMore);
        return cell;
    });

    c->labelLink = add(makeView<Label>("labelLink", Rect{20, 480, 160, 20}));
    c->labelLink->setText("Terms");
    // The label has to accept touches for its tap gesture to fire.
    c->labelLink->setUserInteractionEnabled(true);
    c->labelLink->addGestureRecognizer(
        TapGestureRecognizer::make(c, "labelLinkTapped", &SampleViewController::labelLinkTapped));

    c->btnLoad = add(makeView<Button>("btnLoad", Rect{20, 510, 100, 30}));
    c->btnLoad->setTitle("Load");
    c->btnLoad->addTarget(c, "btnLoadClick", &SampleViewController::btnLoadClick,
                          ControlEvent::touchUpInside);
    c->btnAttach = add(makeView<Button>("btnAttach", Rect{130, 510, 100, 30}));
    c->btnAttach->setTitle("Attach");
    c->btnAttach->addTarget(c, "btnAttachClick", &SampleViewController::btnAttachClick,
                            ControlEvent::touchUpInside);
    c->btnAttach->setOpensImagePicker(true);
    // Disabled and without a target, so it gives tests a button that does nothing.
    c->btnOff = add(makeView<Button>("btnOff", Rect{240, 510, 100, 30}));
    c->btnOff->setTitle("Off");
    c->btnOff->setEnabled(false);

    c->textViewNote = add(makeView<TextView>("textViewNote", Rect{20, 550, 335, 36}));
    c->textViewNote->setText("Note");

    c->viewCard = add(makeView<View>("viewCard", Rect{0, 590, 375, 4}));
    // Only the container is hidden; labelSecret keeps its own visible state, so code that looks
    // for visible text has to check the ancestors too.
    c->viewSecret = add(makeView<View>("viewSecret", Rect{20, 600, 100, 24}));
    c->viewSecret->setHidden(true);
    c->labelSecret = makeView<Label>("labelSecret", Rect{0, 0, 100, 24});
    c->labelSecret->setText("secret");
    c->viewSecret->addSubview(c->labelSecret);
    c->activityIndicator =
        add(makeView<ActivityIndicator>("activityIndicator", Rect{170, 600, 30, 24}));
    c->activityIndicator->setHidden(true);

    c->labelStatus = add(makeView<Label>("labelStatus", Rect{20, 630, 335, 20}));
    c->labelStatus->setText("Ready");
    return root;
}

// The root is 618 high, 49 less than the full-screen scenes, because it is shown inside the tab
// controller.
std::shared_ptr<View> buildFirst(const std::shared_ptr<FirstTabViewController>& c) {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 618});
    c->labelFirst = makeView<Label>("labelFirst", Rect{20, 40, 335, 30});
    c->labelFirst->setText("First");
    root->addSubview(c->labelFirst);
    return root;
}

std::shared_ptr<View> buildSecond(const std::shared_ptr<SecondTabViewController>& c) {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 618});
    c->labelSecond = makeView<Label>("labelSecond", Rect{20, 40, 335, 30});
    c->labelSecond->setText("Second");
    root->addSubview(c->labelSecond);
    c->collectionView = makeView<CollectionView>("collectionView", Rect{0, 100, 375, 120});
    // Four items side by side would need 400 of the 375 available, so they cannot all share one
    // line.
    c->collectionView->collectionViewLayout()->setItemSize({100, 50});
    c->collectionView->registerCell("itemCell", [] {
        auto cell = std::make_shared<ItemCell>();
        cell->labelItem = makeView<Label>("labelItem", Rect{0, 0, 100, 50});
        cell->contentView()->addSubview(cell->labelItem);
        return cell;
    });
    root->addSubview(c->collectionView);
    return root;
}

// Creates its children through the storyboard, so "first" and "second" must be registered before
// this scene is instantiated.
std::shared_ptr<View> buildTabs(const std::shared_ptr<SampleTabBarController>& c) {
    // One tab is named by its title, the other by its tab bar item.
    auto first = Storyboard::instantiate(storyboard, "first");
    first->setTitle("First");
    auto second = Storyboard::instantiate(storyboard, "second");
    second->setTitle("Second screen");
    second->setTabBarItem({"Second", nullptr});
    c->setViewControllers({first, second});
    // There is no view to hand back: the content comes from the child controllers set above.
    return nullptr;
}

std::shared_ptr<View> buildPinPad(const std::shared_ptr<PinPadViewController>& c) {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 667});
    c->keypad = makeView<View>("keypad", Rect{20, 100, 335, 44});
    // Marks the container, not each key, so the keys are covered by being its subviews. btnBack
    // goes on the root and stays outside.
    c->keypad->setSecretInput(true);
    root->addSubview(c->keypad);
    for (int digit = 1; digit <= 4; ++digit) {
        // Keys sit edge to edge: btn1 starts at x = 0 and btn4 at 240, ending at 320 within the
        // keypad's 335.
        auto key =
            makeView<Button>("btn" + std::to_string(digit), Rect{(digit - 1) * 80.0, 0, 80, 44});
        key->setTitle(std::to_string(digit));
        // The keys share one handler, which reads the digit from the title, so the title is data
        // here and not just a caption.
        key->addTarget(c, "keyTapped", &PinPadViewController::keyTapped,
                       ControlEvent::touchUpInside);
        c->keypad->addSubview(key);
    }
    c->btnBack = makeView<Button>("btnBack", Rect{20, 400, 100, 44});
    c->btnBack->setTitle("Back");
    c->btnBack->addTarget(c, "btnBackClick", &PinPadViewController::btnBackClick,
                          ControlEvent::touchUpInside);
    root->addSubview(c->btnBack);
    return root;
}

}  // namespace

// Must run before a scene is instantiated. The order of the calls does not matter, since a builder
// asks for other scenes only when it runs.
void registerScenes() {
    Storyboard::registerScene<SampleViewController>(storyboard, "sample", buildSample);
    Storyboard::registerScene<FirstTabViewController>(storyboard, "first", buildFirst);
    Storyboard::registerScene<SecondTabViewController>(storyboard, "second", buildSecond);
    Storyboard::registerScene<SampleTabBarController>(storyboard, "tabs", buildTabs);
    Storyboard::registerScene<PinPadViewController>(storyboard, "pinPad", buildPinPad);
}

// Relies on the builder having filled `tableView` and `pickerColor`.
void SampleViewController::viewDidLoad() {
    tableView->setDataSource(sharedAs<TableViewDataSource>());
    tableView->setDelegate(sharedAs<TableViewDelegate>());
    pickerColor->setDataSource(sharedAs<PickerViewDataSource>());
    pickerColor->setDelegate(sharedAs<PickerViewDelegate>());
    // Comes after the data source is set, so the picker asks this controller for its counts and
    // titles.
    pickerColor->reloadAllComponents();
}

// The test is for exactly four characters, so "1234" presents the sample screen and a fifth key,
// making "12341", does not present it again. `entered` is kept after that; btnBackClick is what
// empties it. A key without a title adds nothing.
void PinPadViewController::keyTapped(Button& sender) {
    entered += sender.title().value_or("");
    if (entered.size() == 4) present(Storyboard::instantiate(storyboard, "sample"), false);
}

// Leaves three traces: the journal line, the status text and a toast. An empty name is accepted
// and gives "Sent to " with nothing after it.
void SampleViewController::btnSendClick(Button&) {
    journal.push_back("send");
    labelStatus->setText("Sent to " + textFieldName->text());
    showToast("Sent");
}

// Changes nothing on the screen; the journal line and the opened address are the only effects.
void SampleViewController::btnHelpClick() {
    journal.push_back("help");
    Application::shared().openURL("https://example.org/help?a=\"b\"");
}

// Background work as a picture read does it: on the global queue (which counts it as
// activity), handing its result to the main queue.
void SampleViewController::btnLoadClick() {
    journal.push_back("load");
    labelStatus->setText("Loading...");
    activityIndicator->startAnimating();
    std::weak_ptr<SampleViewController> weak = sharedAs<SampleViewController>();
    // The gate is copied into the block, so the worker can wait on it even after the screen has
    // gone. With no gate set the work goes straight on; otherwise it blocks its queue thread until
    // open() is called.
    Queue::global().async([gate = loadGate, weak] {
        if (gate) gate->wait();
        // Widgets are touched on the main queue only. The weak pointer is also locked only there,
        // so the worker never holds the last reference and the screen is not destroyed on its
        // thread. If the screen has gone, the result is dropped.
        Queue::main().async([weak] {
            if (auto self = weak.lock()) {
                self->labelStatus->setText("Loaded");
                self->activityIndicator->stopAnimating();
            }
        });
    });
}

// Only shows the sheet; what follows happens in the action handlers. The order of the actions
// gives their positions: Camera 0, Album 1, Cancel 2, which is why a tap on "sheet/2" journals
// "cancel".
void SampleViewController::btnAttachClick() {
    journal.push_back("attach");
    auto sheet = AlertController::make("Image Selection", "From where?", AlertStyle::actionSheet);
    std::weak_ptr<SampleViewController> weak = sharedAs<SampleViewController>();
    sheet->addAction(AlertAction::make("Camera", AlertActionStyle::standard, [weak](AlertAction&) {
        auto self = weak.lock();
        if (!self) return;
        self->journal.push_back("camera");
        auto picker = ImagePicker::make(ImagePickerSourceType::camera);
        // The outcome comes back through imagePickerDidFinishPicking or imagePickerDidCancel, and
        // those close the picker.
        picker->setDelegate(self->sharedAs<ImagePickerDelegate>());
        self->present(picker, true);
    }));
    // Needs no handler because it is disabled, yet it still takes a place in the sheet; removing
    // it would move Cancel to position 1.
    auto disabled = AlertAction::make("Album", AlertActionStyle::standard);
    disabled->setEnabled(false);
    sheet->addAction(disabled);
    sheet->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel, [weak](AlertAction&) {
        if (auto self = weak.lock()) self->journal.push_back("cancel");
    }));
    present(sheet, true);
}

// The tag is the row that cellForRowAt last gave this button, so the entry is right for reused
// cells too: row 4 gives "more 4".
void SampleViewController::btnMoreClick(Button& sender) {
    journal.push_back("more " + std::to_string(sender.tag()));
}

void SampleViewController::labelLinkTapped() {
    journal.push_back("link");
}

void SampleViewController::textFieldNameChanged(TextField& sender) {
    journal.push_back("name " + sender.text());
}

// Records the length and not the text, which keeps the password out of the journal: "abcd" gives
// "password 4".
void SampleViewController::textFieldPasswordChanged(TextField& sender) {
    journal.push_back("password " + std::to_string(sender.text().size()));
}

// Records the position, not the title: choosing "Received" gives "segment 2".
void SampleViewController::segmentFilterChanged(SegmentedControl& sender) {
    journal.push_back("segment " + std::to_string(sender.selectedSegmentIndex()));
}

// The fade lasts 0.1 seconds after a delay of 4, so the toast is gone at about 4.1 and a test has
// to advance past that. The blocks hold the label but not the screen. Each call adds its own
// label, so two quick calls leave two views named "toast" at once.
void SampleViewController::showToast(const std::string& text) {
    auto toast = makeView<Label>("toast", Rect{37.5, 467, 300, 70});
    toast->setText(text);
    view()->addSubview(toast);
    // The completion ignores its flag, so the label is removed whether or not the fade ran to its
    // end.
    Animation::animate(
        0.1, 4, AnimationOptions::curveEaseOut, [toast] { toast->setAlpha(0); },
        [toast](bool) { toast->removeFromSuperview(); });
}

int SampleViewController::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(rows.size());
}

// path.row must be below rows.size(), because the index is not checked; the count given by
// numberOfRowsInSection sets that limit. Text and tag are both written on each call, since a
// dequeued cell may still carry those of another row.
std::shared_ptr<TableViewCell> SampleViewController::cellForRowAt(TableView& table,
                                                                  const IndexPath& path) {
    auto cell = table.dequeue<RowCell>("rowCell", path);
    cell->labelRow->setText(rows[static_cast<std::size_t>(path.row)]);
    cell->btnMore->setTag(path.row);
    return cell;
}

// Appends on each announcement without removing repeats, so the list shows order and count, not a
// set of rows.
void SampleViewController::willDisplayCell(TableView&, TableViewCell&, const IndexPath& path) {
    displayed.push_back(path.row);
}

void SampleViewController::didSelectRowAt(TableView&, const IndexPath& path) {
    journal.push_back("select " + std::to_string(path.row));
}

int SampleViewController::numberOfRowsInComponent(PickerView&, int) {
    return static_cast<int>(colors.size());
}

// The row is not range-checked and must stay below the count that numberOfRowsInComponent returns.
std::optional<std::string> SampleViewController::titleForRow(PickerView&, int row, int) {
    return colors[static_cast<std::size_t>(row)];
}

// The entry puts the component before the row, the reverse of the parameters: "Blue" in the single
// component gives "pick 0 2".
void SampleViewController::didSelectRow(PickerView&, int row, int component) {
    journal.push_back("pick " + std::to_string(component) + " " + std::to_string(row));
}

// A result without a picture is still journaled as "picked"; only the status text tells the two
// cases apart. The picker is dismissed from here, so leaving that out would keep it on screen.
void SampleViewController::imagePickerDidFinishPicking(ImagePicker& picker,
                                                       const ImagePickerInfo& info) {
    journal.push_back("picked");
    labelStatus->setText(info.originalImage ? "picked " + info.originalImage->description()
                                            : "picked no picture");
    picker.dismiss(true);
}

// Leaves the status text as it was, so the journal is the only record of a cancel.
void SampleViewController::imagePickerDidCancel(ImagePicker& picker) {
    journal.push_back("picker cancelled");
    picker.dismiss(true);
}

void SecondTabViewController::viewDidLoad() {
    collectionView->setDataSource(sharedAs<CollectionViewDataSource>());
}

// The text is set on each call because a reused cell keeps its old one; the four items read "Item
// 0" to "Item 3".
std::shared_ptr<CollectionViewCell> SecondTabViewController::cellForItemAt(
    CollectionView& collection, const IndexPath& path) {
    auto cell = collection.dequeue<ItemCell>("itemCell", path);
    cell->labelItem->setText("Item " + std::to_string(path.row));
    return cell;
}

// Writes the signature and the header chunk and stops there: 16 fixed bytes, 8 for the size and 9
// more, 33 in all. That carries the dimensions but no pixel data, so it suits code that reads the
// size and not code that decodes the image.
std::string writePicture(int width, int height) {
    std::vector<std::uint8_t> bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,  // signature
                                    0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // PNG stores numbers with the high byte first, so the shifts go 24, 16, 8, 0: a width of 300
    // becomes 00 00 01 2C. Width has to come before height.
    for (int value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>((value >> shift) & 0xff));
    bytes.insert(bytes.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});  // depth, colour, ..., CRC
    const auto path = support::makeTempDir("picture") / "picture.png";
    // Binary mode keeps the line-feed bytes in the signature from being translated on platforms
    // that do so. The stream closes as the function returns, so the caller gets the path of a
    // fully flushed file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

}  // namespace screentest
