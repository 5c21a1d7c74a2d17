/*
 * Holds a normal and a highlighted image for display; the text shown comes from the normal one
 * alone. Replacing an image later leaves the frame as it is.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/MainThread.h"

namespace platform {

ImageView::ImageView() {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<Image> image) : image_(std::move(image)) {
    setUserInteractionEnabled(false);
    // A 10x10 picture gives a 10x10 frame at the origin; a named asset has zero size, so its frame
    // is empty.
    if (image_) View::setFrame({0, 0, image_->size().width, image_->size().height});
}

std::string ImageView::displayText() const {
    return image_ ? image_->description() : std::string{};
}

void ImageView::setImage(std::shared_ptr<Image> image) {
    PLATFORM_UI_MAIN_THREAD();
    image_ = std::move(image);
}

void ImageView::setHighlightedImage(std::shared_ptr<Image> image) {
    PLATFORM_UI_MAIN_THREAD();
    highlightedImage_ = std::move(image);
}

}  // namespace platform
