#include "platform/display/ScreenCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/dispatch/MainLoop.h"
#include "platform/display/MemberFiles.h"
#include "platform/display/Quoting.h"
#include "platform/foundation/RegularFile.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ListView.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ReusableView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace platform {

namespace {

std::string named(std::string_view path) {
    return quoteText(path);
}

// Why a file cannot be read, in the system's words.
std::string unreadableReason(const std::filesystem::path& file) {
    std::string problem;
    const int fd = openRegularFile(file, problem);
    if (fd < 0) return problem;
    ::close(fd);
    return "it could not be read";
}

std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return parts;
        path.remove_prefix(slash + 1);
    }
}

bool pathNumber(std::string_view word, int& value) {
    if (word.empty()) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9' || value > 100000000) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The index path of the display's row number (rows counted through the sections).
std::optional<IndexPath> pathForRow(const ListView& list, int row) {
    if (row < 0) return std::nullopt;
    const int sections = list.numberOfSections();
    for (int s = 0; s < sections; ++s) {
        const int count = list.numberOfItems(s);
        if (row < count) return IndexPath(row, s);
        row -= count;
    }
    return std::nullopt;
}

// The first visible one of the views, or why there is none.
ScreenCommands::Lookup firstVisible(const std::vector<std::shared_ptr<View>>& views,
                                    std::string_view path) {
    for (const auto& view : views)
        if (view->isVisibleInHierarchy()) return {view, {}};
    if (!views.empty()) return {nullptr, "view " + named(path) + " is hidden", {}, true};
    return {};
}

template <class T>
std::shared_ptr<T> as(const ScreenCommands::Lookup& found) {
    return std::dynamic_pointer_cast<T>(found.view);
}

std::string kindOf(const View& view) {
    return kindName(view.kind());
}

// A view takes touches itself when it shows, its user interaction is on and, for a control,
// it is enabled.
bool takesTouchesItself(const View& view) {
    if (view.isHidden() || view.alpha() <= 0 || !view.isUserInteractionEnabled()) return false;
    const auto* control = dynamic_cast<const Control*>(&view);
    return !control || control->isEnabled();
}

// The part of the view within all its ancestors, in window coordinates: where a finger can
// touch it (a view's touches end at its superviews' edges, clipped or not).
Rect touchablePart(const View& view) {
    Rect part = view.absoluteFrame();
    for (auto ancestor = view.superview(); ancestor && !part.isEmpty();
         ancestor = ancestor->superview())
        part = part.intersection(ancestor->absoluteFrame());
    return part;
}

// The first view in front of `target` (drawn after it, outside it) that takes touches at
// `point`, searching below `parent` in drawing order. A view that takes no touches or does
// not hold the point hides its subviews from the finger as well. `passed` turns true once
// the target has been reached.
std::shared_ptr<View> viewInFrontAt(const View& parent, const View& target, Point point,
                                    bool& passed) {
    for (const auto& child : parent.subviews()) {
        if (child.get() == &target) {
            passed = true;
            continue;
        }
        if (!takesTouchesItself(*child) || !child->absoluteFrame().contains(point)) continue;
        if (passed) return child;
        if (auto found = viewInFrontAt(*child, target, point, passed)) return found;
    }
    return nullptr;
}

// How an error names a view: its identifier, or what it is.
std::string touchName(const View& view) {
    return view.identifier().empty() ? "an unnamed " + kindOf(view) : named(view.identifier());
}

// The view in front of the centre of the view's touchable part that takes the touch there,
// or null (also when the part is empty).
std::shared_ptr<View> coverOf(const View& view) {
    const Rect part = touchablePart(view);
    if (part.isEmpty()) return nullptr;
    const Point point{part.minX() + part.width() / 2, part.minY() + part.height() / 2};
    // The root of the view's tree (the window), held while it is searched.
    std::shared_ptr<View> root = view.superview();
    while (root && root->superview()) root = root->superview();
    bool passed = false;
    return root ? viewInFrontAt(*root, view, point, passed) : nullptr;
}

// What to do about a view behind the busy overlay: a screen waiting for the service lays its
// blur view over everything, with the activity indicator in front.
std::string busyHint(const View& cover) {
    if (cover.kind() != ViewKind::blur && cover.kind() != ViewKind::busy) return {};
    return "the screen is busy: a reply from the service is awaited; wait for it (wait 1), "
           "then try again";
}

// The valid numbers, for an error about one out of range: "NAME has rows 0 to 9".
std::string rangeHint(const std::string& owner, std::string_view noun, int count,
                      std::string_view whenNone) {
    if (count <= 0) return owner + " " + std::string(whenNone);
    if (count == 1) return owner + " has only " + std::string(noun) + " 0";
    return owner + " has " + std::string(noun) + "s 0 to " + std::to_string(count - 1);
}

// A paged list says too how to bring the rows that are not there yet.
std::string rowRangeHint(std::string_view path, const ListView& list) {
    const int rows = list.totalItems();
    std::string hint = rangeHint(named(path), "row", rows, "is empty: it has no rows");
    if (rows > 0 && list.loadsMoreRows())
        hint += " so far; scrolling to its last row loads more (scroll " + std::string(path) + " " +
                std::to_string(rows - 1) + ")";
    return hint;
}

// The views a row has, for a path naming one it has not.
std::string rowViewsHint(const View& cell, int row, std::string_view list) {
    std::vector<std::string> names;
    for (const auto& view : ScreenReader::readingOrder(cell))
        if (std::find(names.begin(), names.end(), view->identifier()) == names.end())
            names.push_back(view->identifier());
    std::string hint = "row " + std::to_string(row) + " of " + named(list) + " has ";
    if (names.empty()) return hint + "no view with a name";
    for (std::size_t i = 0; i < names.size(); ++i) hint += (i == 0 ? "" : ", ") + names[i];
    return hint;
}

// The open sheet's actions, for an error about what lies beneath it.
std::string sheetHint(const AlertController& sheet) {
    std::string actions;
    for (std::size_t i = 0; i < sheet.actions().size(); ++i) {
        if (!sheet.actions()[i]->isEnabled()) continue;
        if (!actions.empty()) actions += ", ";
        actions += "tap sheet/" + std::to_string(i) + " " + quoteText(sheet.actions()[i]->title());
    }
    if (actions.empty()) return "the open sheet has no action to choose";
    return "answer the open sheet first: " + actions;
}

bool hasTapGesture(const View& view) {
    for (const auto& recognizer : view.gestureRecognizers())
        if (dynamic_cast<TapGestureRecognizer*>(recognizer.get())) return true;
    return false;
}

// Whether a finger can use the view as a control (a tap reaches it).
bool respondsToTaps(const View& view) {
    if (auto* control = dynamic_cast<const Control*>(&view)) return control->isEnabled();
    return hasTapGesture(view);
}

// The control that closes a screen presented over another: the one its scene marks as
// dismissing it (a back or close button), when a tap reaches it.
std::string closingControl(const View& root) {
    for (const auto& view : ScreenReader::readingOrder(root))
        if (view->closesScreen() && respondsToTaps(*view)) return view->identifier();
    return {};
}

// How to reach the tab bar from a screen that is none: close the screen presented over it, or,
// where no tab bar is under the screen at all, what brings one (`brings`).
std::string tabBarHint(const std::shared_ptr<ViewController>& screen, const std::string& brings) {
    bool overTabBar = false;
    for (auto below = screen ? screen->presentingViewController() : nullptr; below && !overTabBar;
         below = below->presentingViewController())
        overTabBar = std::dynamic_pointer_cast<TabBarController>(below) != nullptr;
    if (!overTabBar) return brings;
    auto root = screen->viewIfLoaded();
    const std::string control = root ? closingControl(*root) : std::string();
    if (control.empty()) return "the tab bar is under this screen: close it first";
    return "the tab bar is under this screen: tap " + control + " closes it";
}

}  // namespace

CommandResult ScreenCommands::touchRefused(const View& view, std::string_view path) {
    if (!takesTouchesItself(view))
        return CommandResult::failed(named(path) + " does not take touches");
    for (auto ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
        if (takesTouchesItself(*ancestor)) continue;
        return CommandResult::failed(named(path) + " does not take touches (it lies in " +
                                     touchName(*ancestor) + ", which takes none)");
    }
    if (touchablePart(view).isEmpty())
        return CommandResult::failed(named(path) + " is out of view");
    // Covered by the busy overlay, the member can only wait.
    if (auto cover = coverOf(view))
        return CommandResult::failed(named(path) + " is covered by " + touchName(*cover),
                                     busyHint(*cover));
    return CommandResult::done();
}

ScreenCommands::ScreenCommands(std::shared_ptr<Window> window) : reader_(std::move(window)) {}

void ScreenCommands::beginCommand() {
    urlMark_ = Application::shared().openedURLs().size();
}

std::vector<std::string> ScreenCommands::openedSinceLastCommand() const {
    auto urls = Application::shared().openedURLs();
    const std::size_t from = std::min(urlMark_, urls.size());
    return {urls.begin() + static_cast<std::ptrdiff_t>(from), urls.end()};
}

std::string ScreenCommands::dump() const {
    return reader_.dump(openedSinceLastCommand());
}

ScreenCommands::Lookup ScreenCommands::findOnScreen(const std::string& identifier) const {
    auto screen = reader_.screenController();
    auto root = screen ? screen->viewIfLoaded() : nullptr;
    if (!root) return {nullptr, "no screen is showing"};
    if (auto sheet = reader_.sheet()) {
        if (auto sheetView = sheet->viewIfLoaded()) {
            auto found =
                firstVisible(ScreenReader::withIdentifier(*sheetView, identifier), identifier);
            if (found.view || !found.error.empty()) return found;
        }
        if (!ScreenReader::withIdentifier(*root, identifier).empty())
            return {nullptr, "view " + named(identifier) + " is covered by the open sheet",
                    sheetHint(*sheet)};
        return {nullptr, "no view " + named(identifier) + " on the sheet"};
    }
    auto found = firstVisible(ScreenReader::withIdentifier(*root, identifier), identifier);
    if (found.view || !found.error.empty()) return found;
    // Where the member is, and how to find out what is there.
    std::string where = screen->className();
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(screen)) {
        if (auto selected = tabs->selectedViewController())
            where += ", tab " + std::to_string(tabs->selectedIndex()) + " " + selected->className();
    }
    return {nullptr, "no view " + named(identifier) + " on the screen " + where +
                         " (show prints the screen, help lists the commands)"};
}

ScreenCommands::Lookup ScreenCommands::find(std::string_view path) const {
    const auto parts = splitPath(path);
    for (const auto& part : parts)
        if (part.empty()) return {nullptr, "malformed view path " + named(path)};

    if (parts.size() == 1) return findOnScreen(std::string(path));

    if (parts.size() == 2 && parts[0] == "sheet") {
        auto sheet = reader_.sheet();
        if (!sheet) return {nullptr, "no sheet is open"};
        int index = 0;
        if (!pathNumber(parts[1], index)) return {nullptr, "malformed view path " + named(path)};
        auto view = sheet->viewIfLoaded();
        auto found = view ? view->findView("alertAction" + std::to_string(index)) : nullptr;
        if (!found) return {nullptr, "the sheet has no action " + std::to_string(index)};
        return {found, {}};
    }

    // LIST/ROW/ID, or LIST/ROW/LIST/ROW/ID for a list inside a cell (and so on).
    if (parts.size() < 3 || parts.size() % 2 == 0) {
        return {nullptr, "malformed view path " + named(path) + " (ID or LIST/ROW/ID)"};
    }
    // The path up to and including part n.
    auto upTo = [&](std::size_t n) {
        return path.substr(
            0, static_cast<std::size_t>(parts[n].data() + parts[n].size() - path.data()));
    };
    std::shared_ptr<View> cell;
    int row = 0;
    for (std::size_t at = 0; at + 1 < parts.size(); at += 2) {
        // The first list is on the screen, each further one inside the cell before it.
        const std::string listId(parts[at]);
        Lookup list;
        if (!cell) {
            list = findOnScreen(listId);
        } else {
            list = firstVisible(ScreenReader::withIdentifier(*cell, listId), upTo(at));
            if (!list && list.error.empty()) {
                list.error = "no view " + named(listId) + " in row " + std::string(parts[at - 1]) +
                             " of " + named(upTo(at - 2));
                list.hint = rowViewsHint(*cell, row, upTo(at - 2));
            }
        }
        if (!list) return list;
        auto listView = as<ListView>(list);
        if (!listView)
            return {nullptr, named(upTo(at)) + " is a " + kindOf(*list.view) +
                                 ", not a table or collection"};
        if (!pathNumber(parts[at + 1], row)) return {nullptr, "malformed row in " + named(path)};
        const auto indexPath = pathForRow(*listView, row);
        if (!indexPath)
            return {nullptr, named(upTo(at)) + " has no row " + std::to_string(row),
                    rowRangeHint(upTo(at), *listView)};
        cell = listView->viewAt(*indexPath);
        if (!cell)
            return {nullptr, "row " + std::to_string(row) + " of " + named(upTo(at)) +
                                 " is not in view (scroll to it first)"};
    }
    const std::size_t last = parts.size() - 1;
    const std::string identifier(parts[last]);
    auto found = firstVisible(ScreenReader::withIdentifier(*cell, identifier), path);
    if (found.view || !found.error.empty()) return found;
    return {nullptr,
            "no view " + named(identifier) + " in row " + std::to_string(row) + " of " +
                named(upTo(last - 2)),
            rowViewsHint(*cell, row, upTo(last - 2))};
}

CommandResult ScreenCommands::tap(std::string_view path) {
    beginCommand();
    const auto parts = splitPath(path);
    if (parts.size() == 2 && parts[0] == "sheet") {
        auto sheet = reader_.sheet();
        if (!sheet) return CommandResult::failed("no sheet is open");
        int index = 0;
        if (!pathNumber(parts[1], index))
            return CommandResult::failed("malformed view path " + named(path));
        if (static_cast<std::size_t>(index) >= sheet->actions().size())
            return CommandResult::failed("the sheet has no action " + std::to_string(index),
                                         sheetHint(*sheet));
        if (!sheet->userChoose(static_cast<std::size_t>(index)))
            return CommandResult::failed("action " + std::to_string(index) +
                                         " of the sheet is disabled");
        return CommandResult::done();
    }
    auto found = find(path);
    if (!found) return CommandResult::failed(found.error, found.hint);
    auto view = found.view;
    auto control = std::dynamic_pointer_cast<Control>(view);
    const bool tapGesture = hasTapGesture(*view);
    if (!control && !tapGesture)
        return CommandResult::failed(kindOf(*view) + " " + named(path) +
                                     " does not respond to taps");
    if (control && !control->isEnabled())
        return CommandResult::failed(kindOf(*view) + " " + named(path) + " is disabled");
    if (auto refused = touchRefused(*view, path); !refused) return refused;
    bool acted = control && control->userTap();
    if (tapGesture && view->userTapGestures()) acted = true;
    if (!acted)
        return CommandResult::failed(kindOf(*view) + " " + named(path) + " takes no taps now");
    return CommandResult::done();
}

CommandResult ScreenCommands::type(std::string_view path, const std::string& text) {
    beginCommand();
    auto found = find(path);
    if (!found) return CommandResult::failed(found.error, found.hint);
    auto field = as<TextField>(found);
    auto textView = as<TextView>(found);
    if (!field && !textView)
        return CommandResult::failed(named(path) + " is a " + kindOf(*found.view) +
                                     ", not a field or text view");
    if (field && !field->isEnabled())
        return CommandResult::failed("field " + named(path) + " is disabled");
    if (auto refused = touchRefused(*found.view, path); !refused) return refused;
    if (field) {
        if (!field->userType(text))
            return CommandResult::failed("field " + named(path) + " is disabled");
        return CommandResult::done();
    }
    if (!textView->userType(text))
        return CommandResult::failed("textview " + named(path) + " is not editable");
    return CommandResult::done();
}

// Select and scroll: find the list and its row, then do the member's part with it.
CommandResult ScreenCommands::onListRow(std::string_view path, int row, std::string_view refusal,
                                        bool touches, bool (*act)(ListView&, const IndexPath&)) {
    beginCommand();
    auto found = find(path);
    if (!found) return CommandResult::failed(found.error, found.hint);
    auto list = as<ListView>(found);
    if (!list)
        return CommandResult::failed(named(path) + " is a " + kindOf(*found.view) +
                                     ", not a table or collection");
    const auto indexPath = pathForRow(*list, row);
    if (!indexPath)
        return CommandResult::failed(named(path) + " has no row " + std::to_string(row),
                                     rowRangeHint(path, *list));
    if (touches) {
        if (auto refused = touchRefused(*list, path); !refused) return refused;
    }
    if (!act(*list, *indexPath))
        return CommandResult::failed("row " + std::to_string(row) + " of " + named(path) + " " +
                                     std::string(refusal));
    return CommandResult::done();
}

CommandResult ScreenCommands::select(std::string_view path, int row) {
    return onListRow(path, row, "cannot be selected", true,
                     [](ListView& list, const IndexPath& at) { return list.userSelect(at); });
}

CommandResult ScreenCommands::scroll(std::string_view path, int row) {
    auto scrollThrough = [&] {
        return onListRow(
            path, row, "cannot be scrolled into view", false,
            [](ListView& list, const IndexPath& at) { return list.scrollThrough(at); });
    };
    auto result = scrollThrough();
    // A list may hide itself while a page loads (the wallet histories do, from the moment
    // their last row asks for the next page): the row comes with that page. Wait for the list
    // to show again, while the program waits for something, then scroll again.
    auto& loop = MainLoop::shared();
    auto hiddenWhileBusy = [&] { return !loop.isQuiescent() && find(path).hidden; };
    const auto deadline = SteadyClock::now() + pageWait_;
    bool waited = false;
    for (int again = 0; !result && pageWait_.count() > 0 && again < 3 && hiddenWhileBusy();
         ++again) {
        waited = true;
        runFor(std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()),
               [&] { return !hiddenWhileBusy(); });
        if (find(path).hidden) break;
        result = scrollThrough();
    }
    if (!result && waited && find(path).hidden)
        result.hint = named(path) + " is hidden while its next page loads, and the page has not " +
                      "come: wait, then scroll again";
    return result;
}

CommandResult ScreenCommands::segment(std::string_view path, int index) {
    beginCommand();
    auto found = find(path);
    if (!found) return CommandResult::failed(found.error, found.hint);
    auto control = as<SegmentedControl>(found);
    if (!control)
        return CommandResult::failed(named(path) + " is a " + kindOf(*found.view) +
                                     ", not a segment");
    if (index < 0 || index >= control->numberOfSegments())
        return CommandResult::failed(
            named(path) + " has no segment " + std::to_string(index),
            rangeHint(named(path), "segment", control->numberOfSegments(), "has no segments"));
    if (control->isEnabled()) {
        if (auto refused = touchRefused(*control, path); !refused) return refused;
    }
    if (!control->userSelect(index))
        return CommandResult::failed("segment " + std::to_string(index) + " of " + named(path) +
                                     " is disabled");
    return CommandResult::done();
}

CommandResult ScreenCommands::pick(std::string_view path, int component, int row) {
    beginCommand();
    auto found = find(path);
    if (!found) return CommandResult::failed(found.error, found.hint);
    auto picker = as<PickerView>(found);
    if (!picker)
        return CommandResult::failed(named(path) + " is a " + kindOf(*found.view) +
                                     ", not a picker");
    if (component < 0 || component >= picker->numberOfComponents())
        return CommandResult::failed(
            named(path) + " has no component " + std::to_string(component),
            rangeHint(named(path), "component", picker->numberOfComponents(), "has no components"));
    if (row < 0 || row >= picker->numberOfRowsInComponent(component))
        return CommandResult::failed(
            named(path) + " has no row " + std::to_string(row) + " in component " +
                std::to_string(component),
            rangeHint("component " + std::to_string(component) + " of " + named(path), "row",
                      picker->numberOfRowsInComponent(component), "is empty: it has no rows"));
    if (auto refused = touchRefused(*picker, path); !refused) return refused;
    if (!picker->userSelectRow(row, component))
        return CommandResult::failed(named(path) + " has no row " + std::to_string(row) +
                                     " in component " + std::to_string(component));
    return CommandResult::done();
}

CommandResult ScreenCommands::tab(int index) {
    beginCommand();
    auto screen = reader_.screenController();
    auto tabs = std::dynamic_pointer_cast<TabBarController>(screen);
    if (!tabs)
        return CommandResult::failed("no tab bar on the screen", tabBarHint(screen, tabBarHint_));
    if (auto sheet = reader_.sheet())
        return CommandResult::failed("the tab bar is covered by the open sheet", sheetHint(*sheet));
    const int count = static_cast<int>(tabs->viewControllers().size());
    if (index < 0 || index >= count)
        return CommandResult::failed(
            "no tab " + std::to_string(index) + " (the tab bar has " + std::to_string(count) + ")",
            rangeHint("the tab bar", "tab", count, "has no tabs"));
    if (!tabs->userSelectTab(index))
        return CommandResult::failed("tab " + std::to_string(index) + " cannot be selected now");
    return CommandResult::done();
}

CommandResult ScreenCommands::image(const std::filesystem::path& file) {
    beginCommand();
    auto picker =
        window() ? std::dynamic_pointer_cast<ImagePicker>(window()->topViewController()) : nullptr;
    if (!picker || picker->hasAnswered())
        return CommandResult::failed("no image picker is open", pickerHint());
    // As the member typed it: `~` is the home folder, a relative name is from where the
    // member started the program.
    const auto resolved = memberFile(file.string());
    const auto answer = picker->pickFile(resolved);
    if (!answer) {
        auto result = CommandResult::failed("cannot read " + quoteText(file.string()));
        result.hint = "reason: " + unreadableReason(resolved);
        // The name alone does not say where it was looked for.
        if (!file.is_absolute())
            result.hint += "\nlooked in the folder " + quoteText(resolved.parent_path().string());
        return result;
    }
    // A file too large is the screen's to refuse, in its own words.
    if (answer->fileTooLarge) return CommandResult::done();
    // The picker has closed all the same, as it does for any item that is not a picture.
    if (!answer->originalImage)
        return CommandResult::failed(quoteText(file.string()) +
                                     " is not a picture: no picture was taken (one taken before "
                                     "stays)");
    return CommandResult::done("picture taken: " + quoteText(file.string()) + " (" +
                               answer->originalImage->description() + ")");
}

std::string ScreenCommands::pickerHint() const {
    if (auto sheet = reader_.sheet()) return sheetHint(*sheet);
    auto screen = reader_.screenController();
    if (auto root = screen ? screen->viewIfLoaded() : nullptr) {
        for (const auto& view : ScreenReader::readingOrder(*root))
            if (view->opensImagePicker() && respondsToTaps(*view))
                return "tap " + view->identifier() +
                       " opens one (then choose where the picture comes from, if a sheet asks)";
    }
    return "nothing on this screen opens one";
}

CommandResult ScreenCommands::wait(double seconds) {
    beginCommand();
    if (!std::isfinite(seconds) || seconds < 0 || seconds > longestWait)
        return CommandResult::failed("wait takes 0 to " + std::to_string(int(longestWait)) +
                                     " seconds");
    auto& loop = MainLoop::shared();
    const auto span = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
    if (loop.clock()->isManual()) {
        loop.advance(span);
        return CommandResult::done();
    }
    runFor(std::chrono::ceil<std::chrono::milliseconds>(span), [] { return false; });
    return CommandResult::done(interrupted_ ? "Ctrl-C ended the wait" : "");
}

bool ScreenCommands::interruptWait() {
    interrupted_ = waiting_;
    return interrupted_;
}

bool ScreenCommands::runFor(std::chrono::milliseconds span, const std::function<bool()>& done) {
    auto& loop = MainLoop::shared();
    auto meanwhile = whileWaiting_;  // the hook may replace itself
    const auto deadline = SteadyClock::now() + span;
    waiting_ = true;
    interrupted_ = false;
    int input = meanwhile ? meanwhile() : -1;
    // An ending signal cuts the wait short: the program is ending.
    for (auto now = SteadyClock::now();
         now < deadline && !loop.endingSignal() && !interrupted_ && !done();
         now = SteadyClock::now()) {
        // Ends early when the hook names another descriptor, to watch that one instead.
        int next = input;
        loop.runUntil(
            [&] {
                if (done()) return true;
                if (meanwhile) next = meanwhile();
                return next != input || interrupted_;
            },
            std::chrono::ceil<std::chrono::milliseconds>(deadline - now), input);
        input = next;
    }
    waiting_ = false;
    loop.runUntilIdle();
    return done();
}

namespace {

// The paths of the identified views below `root` (`prefix` before each), and of the views in
// the rows in view of the lists among them.
void addPaths(const View& root, const std::string& prefix, std::vector<std::string>& paths) {
    for (const auto& view : ScreenReader::readingOrder(root)) {
        const std::string path = prefix + view->identifier();
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
        auto* list = dynamic_cast<ListView*>(view.get());
        if (!list) continue;
        for (const auto& at : list->indexPathsForVisible()) {
            if (auto cell = list->viewAt(at))
                addPaths(*cell,
                         path + "/" + std::to_string(ScreenReader::rowNumber(*list, at)) + "/",
                         paths);
        }
    }
}

}  // namespace

std::vector<std::string> ScreenCommands::paths() const {
    std::vector<std::string> paths;
    if (auto sheet = reader_.sheet()) {
        for (std::size_t i = 0; i < sheet->actions().size(); ++i)
            paths.push_back("sheet/" + std::to_string(i));
        return paths;
    }
    auto screen = reader_.screenController();
    if (auto root = screen ? screen->viewIfLoaded() : nullptr) addPaths(*root, "", paths);
    return paths;
}

std::string ScreenCommands::nearestPath(std::string_view path) const {
    return nearestName(path, paths());
}

CommandResult ScreenCommands::perform(const ScreenCommand& command) {
    auto result = performCommand(command);
    // A slip of a few letters: the name meant says more than the list of a row's views.
    if (!result && result.error.starts_with("no view ")) {
        if (auto nearest = nearestPath(command.target); !nearest.empty())
            result.hint = "did you mean " + named(nearest) + "?";
    }
    return result;
}

CommandResult ScreenCommands::performCommand(const ScreenCommand& command) {
    using Verb = ScreenCommand::Verb;
    switch (command.verb) {
        case Verb::tap:
            return tap(command.target);
        case Verb::type:
            return type(command.target, command.text);
        case Verb::select:
            return select(command.target, command.first);
        case Verb::scroll:
            return scroll(command.target, command.first);
        case Verb::segment:
            return segment(command.target, command.first);
        case Verb::pick:
            return pick(command.target, command.first, command.second);
        case Verb::tab:
            return tab(command.first);
        case Verb::image:
            return image(command.target);
        case Verb::wait:
            return wait(command.seconds);
        case Verb::show:
        case Verb::help:
        case Verb::quit:
            return CommandResult::done();
    }
    return CommandResult::done();
}

}  // namespace platform
