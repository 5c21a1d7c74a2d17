#pragma once

#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform {

// Shows an image (a named asset, or a picture read later). Takes no user interaction unless
// switched on.
class ImageView : public View {
  public:
    ImageView();
    explicit ImageView(Rect frame);
    explicit ImageView(std::shared_ptr<Image> image);

    ViewKind kind() const override { return ViewKind::image; }
    // The image's description (asset name or "png 10x10"), "" without one.
    std::string displayText() const override;

    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    std::shared_ptr<Image> highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<Image> image);

  private:
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
};

}  // namespace platform
