#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform {

enum class BlurStyle { extraLight, light, dark, regular, prominent };

// A visual-effect view that blurs what lies beneath it (the busy overlay). Content goes into
// its content view.
class BlurView : public View {
  public:
    explicit BlurView(BlurStyle style = BlurStyle::light);
    BlurView(Rect frame, BlurStyle style = BlurStyle::light);

    ViewKind kind() const override { return ViewKind::blur; }

    BlurStyle style() const { return style_; }
    void setStyle(BlurStyle style);
    const std::shared_ptr<View>& contentView() const {
        relinkChildren();
        return contentView_;
    }

    void setFrame(Rect frame) override;

  private:
    BlurStyle style_;
    std::shared_ptr<View> contentView_;
};

}  // namespace platform
