/*
 * Stores the settings of a gradient, each setter replacing its whole value. Colours and locations
 * are set separately, so a caller who changes the number of one must update the other.
 */
#include "platform/ui/GradientLayer.h"

#include "platform/ui/MainThread.h"

namespace platform {

GradientLayer::GradientLayer() = default;

void GradientLayer::setColors(std::vector<Color> colors) {
    PLATFORM_UI_MAIN_THREAD();
    colors_ = std::move(colors);
}

void GradientLayer::setLocations(std::vector<double> locations) {
    PLATFORM_UI_MAIN_THREAD();
    locations_ = std::move(locations);
}

void GradientLayer::setStartPoint(Point p) {
    PLATFORM_UI_MAIN_THREAD();
    startPoint_ = p;
}

void GradientLayer::setEndPoint(Point p) {
    PLATFORM_UI_MAIN_THREAD();
    endPoint_ = p;
}

}  // namespace platform
