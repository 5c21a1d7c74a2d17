#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform {

// The drawing layer behind a view: corner radius, border, clipping and sublayers (gradients).
// Main thread only, like the view that owns it.
class Layer : public std::enable_shared_from_this<Layer> {
  public:
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // "layer", "gradient": what the display may print for a sublayer.
    virtual const char* typeName() const { return "layer"; }

    Rect frame() const { return frame_; }
    void setFrame(Rect frame);
    Rect bounds() const { return {0, 0, frame_.width(), frame_.height()}; }

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    std::optional<Color> borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<Color> color);
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    // Clipping of the contents to the (rounded) bounds; a view's clipsToBounds is this flag.
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

    // Sublayers, lowest first.
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<Layer> layer);
    // Index 0 puts the layer beneath every other sublayer; an index past the end appends.
    void insertSublayer(std::shared_ptr<Layer> layer, std::size_t index);
    void removeFromSuperlayer();
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }

  private:
    Rect frame_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    std::optional<Color> borderColor_;
    std::optional<Color> backgroundColor_;
    bool masksToBounds_ = false;
    double opacity_ = 1;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::weak_ptr<Layer> superlayer_;
};

}  // namespace platform
