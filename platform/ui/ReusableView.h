#pragma once

#include <memory>
#include <string>

#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

namespace platform {

// A row of a table or an item of a collection. Cells are made from a prototype registered
// under a reuse identifier and go back to a reuse pool when they leave the visible window;
// a reused cell keeps everything it had (texts, images, tags, targets) until configured again.
// Content goes into the content view.
class ReusableView : public View {
  public:
    ReusableView();
    explicit ReusableView(Rect frame);

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<View>& contentView() const {
        relinkChildren();
        return contentView_;
    }

    // Called before a pooled cell is handed out again; the default keeps everything.
    virtual void prepareForReuse() {}

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    void setFrame(Rect frame) override;

  private:
    friend class ListView;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace platform
