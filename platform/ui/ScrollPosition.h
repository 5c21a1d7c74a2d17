#pragma once

namespace platform {

// Where scrolling to a row or item places it in the visible area.
enum class ScrollPosition {
    none,  // the least movement that shows it whole
    top,
    centeredVertically,
    bottom,
    left,
    centeredHorizontally,
    right,
};

}  // namespace platform
