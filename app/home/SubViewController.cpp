/*
 * Shows a fixed number of identical rows whose content comes from the cell layout, rounding each
 * row's corners, and dismisses itself when the back button is pressed.
 */
#include "app/home/SubViewController.h"

using namespace platform;

int SubViewController::numberOfRowsInSection(TableView&, int) {
    return kRows;
}

std::shared_ptr<TableViewCell> SubViewController::cellForRowAt(TableView& table,
                                                               const IndexPath& path) {
    auto cell = table.dequeue<SubTableViewCell>("subTableCell", path);
    cell->viewHolder->layer()->setCornerRadius(5);
    return cell;
}

void SubViewController::btnBackClick(View&) {
    dismiss(true);
}
