#pragma once

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace platform {

enum class ActivityIndicatorStyle { medium, large, white, whiteLarge, gray };

// The busy spinner. Screens mostly only hide and show it; stopping hides it when
// hidesWhenStopped is on (the default), starting shows it.
class ActivityIndicator : public View {
  public:
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::medium);
    explicit ActivityIndicator(Rect frame);

    ViewKind kind() const override { return ViewKind::busy; }

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle style);
    std::optional<Color> color() const { return color_; }
    void setColor(std::optional<Color> color);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

  private:
    ActivityIndicatorStyle style_;
    std::optional<Color> color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace platform
