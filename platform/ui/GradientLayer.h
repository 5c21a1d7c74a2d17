#pragma once

#include <vector>

#include "platform/ui/Layer.h"

namespace platform {

// A linear gradient between colours; start and end points are in unit coordinates of the
// layer's bounds ((0,0) top left, (1,1) bottom right).
class GradientLayer : public Layer {
  public:
    GradientLayer();
    static std::shared_ptr<GradientLayer> make() { return std::make_shared<GradientLayer>(); }

    const char* typeName() const override { return "gradient"; }

    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> colors);
    // Stops from 0 to 1, one per colour; empty spreads the colours evenly.
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> locations);
    Point startPoint() const { return startPoint_; }
    void setStartPoint(Point p);
    Point endPoint() const { return endPoint_; }
    void setEndPoint(Point p);

  private:
    std::vector<Color> colors_;
    std::vector<double> locations_;
    Point startPoint_{0.5, 0};
    Point endPoint_{0.5, 1};
};

}  // namespace platform
