#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

class ListView;
struct IndexPath;

// Reads the top screen of a window as the member sees it: which screen it is, its visible
// views with an identifier in reading order, the rows of its lists, an open sheet. The dump
// it prints is the display's output (format in docs/display.md). Main thread only.
class ScreenReader {
  public:
    explicit ScreenReader(std::shared_ptr<Window> window);

    const std::shared_ptr<Window>& window() const { return window_; }

    // The controller the dump names: the top of the window's presentation stack, below any
    // alert or action sheet open over it. Null when the window has no root.
    std::shared_ptr<ViewController> screenController() const;
    // The controller whose views the member is using: the selected tab's controller under a
    // tab bar, otherwise the screen controller.
    std::shared_ptr<ViewController> topController() const;
    // The alert or action sheet open over the screen (the topmost), if any.
    std::shared_ptr<AlertController> sheet() const;

    // The visible views with an identifier below `root` (not `root` itself), in reading order:
    // top to bottom, then left to right, by their frame's origin in the window. The contents of
    // table and collection cells are left out (their lists show them as rows).
    static std::vector<std::shared_ptr<View>> readingOrder(const View& root);
    // The views the dump lists below `root`, in the same reading order: the visible views with
    // an identifier, and the visible labels, buttons and text views without one that show a
    // text (not those inside a widget that draws its own text, such as a button's title);
    // below a cell, also the image views without identifier that show a picture.
    static std::vector<std::shared_ptr<View>> listedViews(const View& root);
    // Every view with that identifier below `root` (not inside cells), visible or not, in
    // subview order.
    static std::vector<std::shared_ptr<View>> withIdentifier(const View& root,
                                                             const std::string& identifier);

    // The row number the display uses for an index path: rows counted through the sections.
    static int rowNumber(const ListView& list, const IndexPath& path);

    // A view's text as the dump shows it (a secure field masked), without quotes.
    static std::string shownText(const View& view);
    // A cell's row text: the texts of its visible identified labels, buttons, fields and text
    // views, in reading order, joined by " | ".
    static std::string rowText(const View& cell);
    // The dump lines of one view, each starting with `indent` (a list: its `table`/`collection`
    // line and its row lines, each followed by the lines of the cell's own views four spaces
    // deeper; an empty field: its placeholder; a button showing a picture: its picture; a
    // picker: its components' titles; a view without identifier: `KIND - "text"`).
    static void describe(View& view, std::vector<std::string>& lines,
                         const std::string& indent = {});

    // The whole dump, one item per line, each ending in '\n'. `openedURLs` are the addresses
    // to report as opened.
    std::string dump(const std::vector<std::string>& openedURLs = {}) const;

  private:
    std::shared_ptr<Window> window_;
};

}  // namespace platform
