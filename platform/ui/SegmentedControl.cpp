/*
 * Keeps an ordered list of segments and the index of the selected one, or noSegment. Inserting and
 * removing adjust that index so that it stays on the same segment, without an event. userSelect is
 * the one path here that sends value-changed, after checking that the control and the segment are
 * enabled. An index outside the list is clamped on insertion, clears the selection in
 * setSelectedSegmentIndex, and is ignored by the other setters.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/ui/MainThread.h"

namespace platform {

SegmentedControl::SegmentedControl() = default;

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles) {
    for (const auto& title : titles) segments_.push_back({title, nullptr, true});
}

SegmentedControl::SegmentedControl(Rect frame) : Control(frame) {}

std::string SegmentedControl::displayText() const {
    std::string text;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (i) text += "|";
        text += segments_[i].title.value_or("");
    }
    return text;
}

void SegmentedControl::insertSegment(std::optional<std::string> title, int index, bool) {
    PLATFORM_UI_MAIN_THREAD();
    // With three segments, index 9 becomes 3 and appends, and -2 becomes 0; the iterator sum below
    // needs this range.
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{std::move(title), nullptr, true});
    // The segment at the insertion point moves right too, hence >=: with 1 selected, inserting at
    // 1 makes the selection 2.
    if (selected_ != noSegment && selected_ >= index) ++selected_;
}

void SegmentedControl::insertSegment(std::shared_ptr<Image> image, int index, bool) {
    PLATFORM_UI_MAIN_THREAD();
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{std::nullopt, std::move(image), true});
    if (selected_ != noSegment && selected_ >= index) ++selected_;
}

void SegmentedControl::removeSegment(int index, bool) {
    PLATFORM_UI_MAIN_THREAD();
    if (!valid(index)) return;
    segments_.erase(segments_.begin() + index);
    // The selection still holds its position from before the erase: with 2 selected, removing 0
    // gives 1, and removing 2 selects none.
    if (selected_ == index) {
        selected_ = noSegment;
    } else if (selected_ > index) {
        --selected_;
    }
}

void SegmentedControl::removeAllSegments() {
    PLATFORM_UI_MAIN_THREAD();
    segments_.clear();
    selected_ = noSegment;
}

// A segment shows a title or an image: setting one replaces the other.
void SegmentedControl::setTitle(std::optional<std::string> title, int segment) {
    PLATFORM_UI_MAIN_THREAD();
    if (!valid(segment)) return;
    // An absent title clears the old one and leaves the image alone.
    if (title) segments_[segment].image.reset();
    segments_[segment].title = std::move(title);
}

std::optional<std::string> SegmentedControl::titleForSegment(int segment) const {
    return valid(segment) ? segments_[segment].title : std::nullopt;
}

void SegmentedControl::setImage(std::shared_ptr<Image> image, int segment) {
    PLATFORM_UI_MAIN_THREAD();
    if (!valid(segment)) return;
    if (image) segments_[segment].title.reset();
    segments_[segment].image = std::move(image);
}

std::shared_ptr<Image> SegmentedControl::imageForSegment(int segment) const {
    return valid(segment) ? segments_[segment].image : nullptr;
}

void SegmentedControl::setEnabled(bool enabled, int segment) {
    PLATFORM_UI_MAIN_THREAD();
    if (valid(segment)) segments_[segment].enabled = enabled;
}

bool SegmentedControl::isEnabledForSegment(int segment) const {
    return valid(segment) && segments_[segment].enabled;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    PLATFORM_UI_MAIN_THREAD();
    // The segment's enabled flag is not looked at, so code can select a disabled segment.
    selected_ = valid(index) ? index : noSegment;
}

bool SegmentedControl::userSelect(int index) {
    PLATFORM_UI_MAIN_THREAD();
    if (!isEnabled() || !valid(index) || !segments_[index].enabled) return false;
    if (selected_ == index) return true;  // tapping the selected segment changes no value
    // Stored before the event goes out, so that a handler reading selectedSegmentIndex sees the
    // new value.
    selected_ = index;
    sendActions(ControlEvent::valueChanged);
    return true;
}

}  // namespace platform
