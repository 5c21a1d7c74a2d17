#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace platform {

// A row of segments, each with a title or an image; one selected or none (-1).
// Selecting in code sends no event; the member's selection sends value-changed.
class SegmentedControl : public Control {
  public:
    static constexpr int noSegment = -1;

    SegmentedControl();
    explicit SegmentedControl(const std::vector<std::string>& titles);
    explicit SegmentedControl(Rect frame);

    ViewKind kind() const override { return ViewKind::segment; }
    // The titles joined by "|" (an image-only segment shows its image's description).
    std::string displayText() const override;

    int numberOfSegments() const { return static_cast<int>(segments_.size()); }
    // The index is clamped to 0..numberOfSegments. Inserting before the selected segment
    // keeps the same segment selected.
    void insertSegment(std::optional<std::string> title, int index, bool animated = false);
    void insertSegment(std::shared_ptr<Image> image, int index, bool animated = false);
    // Removing the selected segment leaves none selected.
    void removeSegment(int index, bool animated = false);
    void removeAllSegments();

    void setTitle(std::optional<std::string> title, int segment);
    std::optional<std::string> titleForSegment(int segment) const;
    void setImage(std::shared_ptr<Image> image, int segment);
    std::shared_ptr<Image> imageForSegment(int segment) const;
    void setEnabled(bool enabled, int segment);
    bool isEnabledForSegment(int segment) const;
    using Control::setEnabled;

    int selectedSegmentIndex() const { return selected_; }
    // In code; no event. An index outside the segments selects none.
    void setSelectedSegmentIndex(int index);

    // The member selects a segment: sets it and sends value-changed (nothing when it was
    // already selected). False for a disabled control or segment or an index outside the
    // segments.
    bool userSelect(int index);

  private:
    struct Segment {
        std::optional<std::string> title;
        std::shared_ptr<Image> image;
        bool enabled = true;
    };
    bool valid(int index) const { return index >= 0 && index < numberOfSegments(); }

    std::vector<Segment> segments_;
    int selected_ = noSegment;
};

}  // namespace platform
