/*
 * Finds the screen, open sheet and views of a window, and writes them out as the indented text of
 * the dump. Two depth-first walks gather views below a root, one for searches by identifier and
 * one for the dump's lists, and both stop at a list's cells. A cell's contents are reached by
 * starting a new walk with the cell as root, which is how describe goes from a list to its rows
 * and on into nested lists. Results for display are sorted by absolute position, while searches by
 * identifier keep subview order.
 */
#include "platform/display/ScreenReader.h"

#include <algorithm>
#include <utility>

#include "platform/display/Quoting.h"
#include "platform/ui/Button.h"
#include "platform/ui/ListView.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ReusableView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"

namespace platform {

namespace {

// A null controller counts as no alert, since the cast of an empty pointer is empty.
bool isAlert(const std::shared_ptr<ViewController>& controller) {
    return std::dynamic_pointer_cast<AlertController>(controller) != nullptr;
}

// Looks at the view's own state, not its ancestors'. The walks make up for that by not descending
// into a view that fails this test, and their callers check the root's hierarchy first.
bool shows(const View& view) {
    return !view.isHidden() && view.alpha() > 0;
}

// Depth first in subview order, below `root`, leaving out cells' contents.
void collect(const View& root, bool visibleOnly,
             const std::function<void(const std::shared_ptr<View>&)>& take) {
    for (const auto& child : root.subviews()) {
        if (visibleOnly && !shows(*child)) continue;
        // The test is made on children, never on `root`, so a walk started at a cell does cover
        // that cell's contents, while one started at the screen leaves out the cell and everything
        // below it.
        if (dynamic_cast<const ReusableView*>(child.get())) continue;
        take(child);
        collect(*child, visibleOnly, take);
    }
}

// Widgets whose own subviews (a button's title label) are parts of the widget's text.
bool drawsItsOwnText(const View& view) {
    switch (view.kind()) {
        case ViewKind::button:
        case ViewKind::field:
        case ViewKind::textview:
        case ViewKind::segment:
        case ViewKind::picker:
            return true;
        default:
            return false;
    }
}

// A visible label, button or text view without identifier that shows a text (a heading, a
// caption, a hint), outside any widget that draws its own text; inside a cell, also an image
// view without identifier that shows a picture.
bool isUnnamedText(const View& view, bool inCell) {
    switch (view.kind()) {
        case ViewKind::label:
        case ViewKind::button:
        case ViewKind::textview:
            break;
        case ViewKind::image:
            if (inCell) break;
            return false;
        default:
            return false;
    }
    return view.identifier().empty() && !view.displayText().empty();
}

// The views of the dump below `root`: identified ones and unnamed texts, depth first.
void collectListed(const View& root, bool insideWidget, bool inCell,
                   std::vector<std::pair<Point, std::shared_ptr<View>>>& found) {
    for (const auto& child : root.subviews()) {
        if (!shows(*child)) continue;
        if (dynamic_cast<const ReusableView*>(child.get())) continue;
        // An identifier gets a view listed even inside a widget; just the unnamed texts are held
        // back there. So a button's unnamed title label adds no second line for the same words.
        if (!child->identifier().empty() || (!insideWidget && isUnnamedText(*child, inCell)))
            found.emplace_back(child->absoluteFrame().origin, child);
        // Once set, the flag stays set for the whole subtree, so a text nested several levels
        // inside a button is still treated as part of it.
        collectListed(*child, insideWidget || drawsItsOwnText(*child), inCell, found);
    }
}

// The picture a button shows for its current state, if any.
std::shared_ptr<Image> shownPicture(const View& view) {
    const auto* button = dynamic_cast<const Button*>(&view);
    if (!button) return nullptr;
    const auto& imageView = button->imageView();
    return shows(*imageView) ? imageView->image() : nullptr;
}

// Top to bottom, then left to right; views at one place keep their order.
std::vector<std::shared_ptr<View>> inReadingOrder(
    std::vector<std::pair<Point, std::shared_ptr<View>>> found) {
    // Rows are not grouped by tolerance: a view at x 50, y 10 comes before one at x 0, y 12. The
    // sort must be stable for views with equal origins, such as a container and its first child,
    // to stay in walk order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first.y != b.first.y) return a.first.y < b.first.y;
        return a.first.x < b.first.x;
    });
    std::vector<std::shared_ptr<View>> views;
    views.reserve(found.size());
    for (auto& entry : found) views.push_back(std::move(entry.second));
    return views;
}

std::string joinedTitles(const std::vector<std::string>& titles) {
    std::string text;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i) text += '|';
        text += titles[i];
    }
    return text;
}

}  // namespace

ScreenReader::ScreenReader(std::shared_ptr<Window> window) : window_(std::move(window)) {}

int ScreenReader::rowNumber(const ListView& list, const IndexPath& path) {
    int row = path.row;
    // Adds the sizes of all earlier sections. With sections of 3 and 2 items, section 1 row 1
    // becomes 3 + 1 = 4.
    for (int s = 0; s < path.section; ++s) row += list.numberOfItems(s);
    return row;
}

std::shared_ptr<ViewController> ScreenReader::screenController() const {
    if (!window_) return nullptr;
    const auto stack = window_->presentationStack();
    // Searches from the back of the stack past any alerts, so the screen beneath an open alert is
    // still the one described. The front entry is the fallback when the stack holds nothing but
    // alerts.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (!isAlert(*it)) return *it;
    return stack.empty() ? nullptr : stack.front();
}

std::shared_ptr<ViewController> ScreenReader::topController() const {
    auto screen = screenController();
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(screen)) {
        // With no tab selected, the tab bar controller itself is returned.
        if (auto selected = tabs->selectedViewController()) return selected;
    }
    return screen;
}

std::shared_ptr<AlertController> ScreenReader::sheet() const {
    if (!window_) return nullptr;
    auto top = window_->topViewController();
    // The window's root controller is never reported as a sheet, even if it is an alert
    // controller; a sheet has to be on top of something.
    if (!top || top == window_->rootViewController()) return nullptr;
    return std::dynamic_pointer_cast<AlertController>(top);
}

std::vector<std::shared_ptr<View>> ScreenReader::readingOrder(const View& root) {
    std::vector<std::pair<Point, std::shared_ptr<View>>> found;
    // The walk tests views from the root's children downwards, so a root that is hidden, or lies
    // in a hidden ancestor, has to be turned away here.
    if (root.isHiddenInHierarchy()) return {};
    collect(root, true, [&](const std::shared_ptr<View>& view) {
        if (!view->identifier().empty()) found.emplace_back(view->absoluteFrame().origin, view);
    });
    return inReadingOrder(std::move(found));
}

std::vector<std::shared_ptr<View>> ScreenReader::listedViews(const View& root) {
    if (root.isHiddenInHierarchy()) return {};
    std::vector<std::pair<Point, std::shared_ptr<View>>> found;
    // One value serves the whole walk: it does not enter cells further down, so whether the views
    // are inside a cell depends on the root alone.
    collectListed(root, false, dynamic_cast<const ReusableView*>(&root) != nullptr, found);
    return inReadingOrder(std::move(found));
}

std::vector<std::shared_ptr<View>> ScreenReader::withIdentifier(const View& root,
                                                                const std::string& identifier) {
    std::vector<std::shared_ptr<View>> views;
    // Hidden views are included, so a caller can tell a hidden view from a missing one. Duplicates
    // are all returned, in subview order.
    collect(root, false, [&](const std::shared_ptr<View>& view) {
        if (view->identifier() == identifier) views.push_back(view);
    });
    return views;
}

std::string ScreenReader::shownText(const View& view) {
    // Row texts and view lines both take their text from here, so a secure field is masked in
    // either place.
    if (auto field = dynamic_cast<const TextField*>(&view); field && field->isSecureTextEntry())
        return maskText(field->text());
    return view.displayText();
}

std::string ScreenReader::rowText(const View& cell) {
    std::string text;
    bool first = true;
    // Takes in identified views only; an unnamed label in the cell appears in the dump as a line
    // below the row instead.
    for (const auto& view : readingOrder(cell)) {
        switch (view->kind()) {
            case ViewKind::label:
            case ViewKind::button:
            case ViewKind::field:
            case ViewKind::textview:
                break;
            default:
                continue;
        }
        // A flag is used rather than a test for empty text, so an empty first label keeps its
        // place: "" and "B" give " | B".
        if (!first) text += " | ";
        first = false;
        text += shownText(*view);
    }
    return text;
}

void ScreenReader::describe(View& view, std::vector<std::string>& lines,
                            const std::string& indent) {
    const std::string& id = view.identifier();
    // Comes before the general cases so that a label with this identifier gets its own line form;
    // a view of another kind with the same identifier is described as usual.
    if (id == "toast" && view.kind() == ViewKind::label) {
        lines.push_back(indent + "toast " + quoteText(view.displayText()));
        return;
    }
    const std::string kind = kindName(view.kind());
    if (id.empty()) {
        lines.push_back(indent + kind + " - " + quoteText(shownText(view)));
    } else if (auto* list = dynamic_cast<ListView*>(&view)) {
        lines.push_back(indent + kind + " " + id + " rows " + std::to_string(list->totalItems()));
        // A row's own views sit four spaces deeper than its line.
        const std::string rowIndent = indent + "  ";
        const std::string cellIndent = rowIndent + "    ";
        // The line above counts all items, but rows are written just for the visible paths, so the
        // row numbers may start above 0.
        for (const auto& path : list->indexPathsForVisible()) {
            auto cell = list->viewAt(path);
            if (!cell) continue;
            lines.push_back(rowIndent + "row " + std::to_string(rowNumber(*list, path)) + " " +
                            quoteText(rowText(*cell)));
            // Recurses for lists inside cells. For a list at indent 0, rows are at 2, their views
            // at 6, and the rows of a nested list at 8.
            for (const auto& inside : listedViews(*cell)) describe(*inside, lines, cellIndent);
        }
        return;
    } else if (auto* segment = dynamic_cast<SegmentedControl*>(&view)) {
        lines.push_back(indent + kind + " " + id + " " +
                        std::to_string(segment->selectedSegmentIndex()) + " " +
                        quoteText(segment->displayText()));
        return;
    } else {
        lines.push_back(indent + kind + " " + id + " " + quoteText(shownText(view)));
    }
    // Lists and segmented controls have returned by now; the detail lines below belong to the view
    // line just written and are indented two spaces under it.
    if (auto picture = shownPicture(view))
        lines.push_back(indent + "  picture " + quoteText(picture->description()));
    // Written only while the field is empty, so a placeholder cannot be mistaken for entered text.
    if (auto* field = dynamic_cast<TextField*>(&view);
        field && field->text().empty() && !field->placeholder().empty())
        lines.push_back(indent + "  placeholder " + quoteText(field->placeholder()));
    if (auto* picker = dynamic_cast<PickerView*>(&view)) {
        const int components = picker->numberOfComponents();
        for (int c = 0; c < components; ++c)
            lines.push_back(indent + "  component " + std::to_string(c) + " " +
                            quoteText(joinedTitles(picker->titles(c))));
    }
}

std::string ScreenReader::dump(const std::vector<std::string>& openedURLs) const {
    std::vector<std::string> lines;
    auto screen = screenController();
    if (!screen) {
        lines.push_back("screen none");
    } else {
        lines.push_back("screen " + screen->className());
        if (auto tabs = std::dynamic_pointer_cast<TabBarController>(screen)) {
            // The selected tab's line is left out when there is none, but the line of all titles
            // is still written.
            if (auto selected = tabs->selectedViewController())
                lines.push_back("tab " + std::to_string(tabs->selectedIndex()) + " " +
                                selected->className());
            std::vector<std::string> titles;
            for (const auto& tab : tabs->viewControllers())
                titles.push_back(tab->tabBarItem().title.empty() ? tab->title()
                                                                 : tab->tabBarItem().title);
            lines.push_back("tabs " + quoteText(joinedTitles(titles)));
        }
        // Without a root view the dump goes on with just the header lines, then any sheet and
        // opened addresses.
        if (auto root = screen->viewIfLoaded()) {
            for (const auto& view : listedViews(*root)) describe(*view, lines);
        }
    }
    // The sheet follows the views of the screen beneath it, which stay in the dump. A missing
    // title is written as an empty quoted text, while a missing message has no line.
    if (auto alert = sheet()) {
        const char* word = alert->preferredStyle() == AlertStyle::actionSheet ? "sheet" : "alert";
        lines.push_back(std::string(word) + " " + quoteText(alert->title().value_or("")));
        if (alert->message()) lines.push_back("  message " + quoteText(*alert->message()));
        const auto& actions = alert->actions();
        // The number written is the action's position from 0, the INDEX in `sheet/INDEX`.
        for (std::size_t i = 0; i < actions.size(); ++i)
            lines.push_back("  action " + std::to_string(i) + " " + quoteText(actions[i]->title()));
    }
    for (const auto& url : openedURLs) lines.push_back("opened " + quoteText(url));

    std::string out;
    // Each line ends in a newline, the last one included.
    for (const auto& line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace platform
