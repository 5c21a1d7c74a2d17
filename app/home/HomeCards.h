#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/api/RowList.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

// What the main page and the profits screen share: their cards' look, the card indicator,
// the detail popup and the wallet screens.
namespace home {

// The data row's icon as the prototypes show it.
inline const std::string kPurpleIcon = "purple_icon";

// Widens a card's holder to `width` and lays the card gradient beneath its content, in place
// of the one an earlier configuration laid.
void paintCard(platform::View& holder, double width);

// The "circle" image on the chosen card's button, "nil" on the others.
void markCard(const std::vector<std::shared_ptr<platform::Button>>& buttons, std::size_t chosen);

// The row a tapped button's tag names, or null when the tag names none.
const Row* rowAtTag(const RowList& rows, std::size_t shown, const platform::View& sender);

// The withdrawal and transfer screens, presented over `from`.
void openWithdrawal(platform::ViewController& from);
void openSend(platform::ViewController& from);

// A data row's six buttons, each tagged with the row's index and sending only `method` of the
// screen (a reused row forgets the action of its earlier kind).
template <class Cell, class Screen, class Method>
void wireRowButtons(Cell& cell, const std::shared_ptr<Screen>& screen, const std::string& name,
                    Method method, std::int64_t tag) {
    for (const auto& button : {cell.btnMore, cell.btnPurpleIcon, cell.btnDetail2, cell.btnDetail1,
                               cell.btnTitle2, cell.btnTitle1}) {
        button->setTag(tag);
        button->removeTarget(screen);
        button->addTarget(screen, name, method, platform::ControlEvent::touchUpInside);
    }
}

}  // namespace home
