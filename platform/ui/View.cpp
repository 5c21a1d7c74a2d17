/*
 * Keeps a tree of views: who holds whom, where each sits, whether it shows and when it is laid
 * out. Superviews own their subviews, and the weak links back up carry the walks that find the
 * window, the visibility, the controller and the coordinates. Tree changes go through
 * attachSubview and detachFromSuperview, which fix the links first and call the hooks afterwards,
 * so hooks see the new tree. Size changes go through setNeedsLayout, which flags the view and
 * queues a pass for layoutIfNeeded. Links and queued passes need a view that a shared_ptr already
 * owns.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <array>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

const char* kindName(ViewKind kind) {
    switch (kind) {
        case ViewKind::label:
            return "label";
        case ViewKind::button:
            return "button";
        case ViewKind::field:
            return "field";
        case ViewKind::textview:
            return "textview";
        case ViewKind::image:
            return "image";
        case ViewKind::segment:
            return "segment";
        case ViewKind::picker:
            return "picker";
        case ViewKind::table:
            return "table";
        case ViewKind::collection:
            return "collection";
        case ViewKind::busy:
            return "busy";
        default:
            return "view";
    }
}

View::View() : layer_(std::make_shared<Layer>()) {
    PLATFORM_UI_MAIN_THREAD();
}

// The delegated constructor runs first because setFrame writes to layer_. Inside a constructor no
// shared_ptr owns the view yet, so a nonzero size only raises needsLayout_ and posts nothing.
View::View(Rect frame) : View() {
    View::setFrame(frame);
}

View::~View() = default;

void View::setIdentifier(std::string identifier) {
    PLATFORM_UI_MAIN_THREAD();
    identifier_ = std::move(identifier);
}

void View::setFrame(Rect frame) {
    PLATFORM_UI_MAIN_THREAD();
    const bool resized = frame.size != frame_.size;
    frame_ = frame;
    layer_->setFrame(frame);
    if (resized) setNeedsLayout();
}

// Resizes the frame but keeps its origin. With frame (10, 20, 100, 50), bounds of (0, 30, 100, 80)
// give frame (10, 20, 100, 80) and a scroll offset of (0, 30). A change of offset alone asks for
// no layout.
void View::setBounds(Rect bounds) {
    PLATFORM_UI_MAIN_THREAD();
    const bool resized = bounds.size != frame_.size;
    boundsOrigin_ = bounds.origin;
    frame_.size = bounds.size;
    layer_->setFrame(frame_);
    if (resized) setNeedsLayout();
}

// Goes through the virtual setFrame, so overrides see the move. A 100 by 50 view centred on (60,
// 45) gets the origin (10, 20).
void View::setCenter(Point center) {
    setFrame({center.x - frame_.width() / 2, center.y - frame_.height() / 2, frame_.width(),
              frame_.height()});
}

void View::setTransform(AffineTransform transform) {
    PLATFORM_UI_MAIN_THREAD();
    transform_ = transform;
}

void View::setHidden(bool hidden) {
    PLATFORM_UI_MAIN_THREAD();
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    notifyVisibilityChanged();
}

void View::setAlpha(double alpha) {
    PLATFORM_UI_MAIN_THREAD();
    alpha = std::clamp(alpha, 0.0, 1.0);
    // Only passing between transparent and not transparent counts as a visibility change: 0.5 to 0
    // notifies the subtree, 0.5 to 0.2 does not.
    const bool crossed = (alpha_ <= 0) != (alpha <= 0);
    alpha_ = alpha;
    if (crossed) notifyVisibilityChanged();
}

void View::setBackgroundColor(std::optional<Color> color) {
    PLATFORM_UI_MAIN_THREAD();
    backgroundColor_ = color;
}

void View::setTintColor(std::optional<Color> color) {
    PLATFORM_UI_MAIN_THREAD();
    tintColor_ = color;
}

void View::setContentMode(ContentMode mode) {
    PLATFORM_UI_MAIN_THREAD();
    contentMode_ = mode;
}

void View::setClipsToBounds(bool clips) {
    layer_->setMasksToBounds(clips);
}

void View::setTag(std::int64_t tag) {
    PLATFORM_UI_MAIN_THREAD();
    tag_ = tag;
}

void View::setUserInteractionEnabled(bool enabled) {
    PLATFORM_UI_MAIN_THREAD();
    userInteractionEnabled_ = enabled;
}

void View::setSecretInput(bool secret) {
    PLATFORM_UI_MAIN_THREAD();
    secretInput_ = secret;
}

void View::setClosesScreen(bool closes) {
    PLATFORM_UI_MAIN_THREAD();
    closesScreen_ = closes;
}

void View::setOpensImagePicker(bool opens) {
    PLATFORM_UI_MAIN_THREAD();
    opensImagePicker_ = opens;
}

// Hierarchy

Window* View::rootWindow() const {
    const View* v = this;
    while (auto parent = v->superview_.lock()) v = parent.get();
    // Null when the root is not a Window, as in a tree that is not on screen yet.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

std::shared_ptr<Window> View::window() const {
    Window* w = rootWindow();
    if (!w) return nullptr;
    return std::static_pointer_cast<Window>(w->weak_from_this().lock());
}

void View::addSubview(std::shared_ptr<View> view) {
    insertSubview(std::move(view), subviews_.size());
}

void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
    PLATFORM_UI_MAIN_THREAD();
    if (!view || isDescendantOf(*view)) return;  // a view cannot hold itself or an ancestor
    attachSubview(view, index);
}

void View::attachSubview(const std::shared_ptr<View>& view, std::size_t index) {
    // Read before any link changes; afterwards the old root can no longer be reached from the
    // view.
    Window* before = view->rootWindow();
    if (auto old = view->superview_.lock()) {
        auto& list = old->subviews_;
        auto it = std::find(list.begin(), list.end(), view);
        if (it != list.end()) {
            // Erasing an earlier sibling shifts the target down by one. Moving A to index 2 in [A,
            // B, C] lowers the index to 1, which gives [B, A, C], with A still in front of B and
            // behind C.
            if (old.get() == this && static_cast<std::size_t>(it - list.begin()) < index) --index;
            list.erase(it);
        }
    }
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    // Empty while this view is being constructed; relinkChildren fills it in later.
    view->superview_ = weak_from_this();
    view->relinkChildren();
    view->didMoveToSuperview();
    view->notifyWindowChanged(before, rootWindow());
    view->notifyVisibilityChanged();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    PLATFORM_UI_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Moves the view to the end, the front of the stack, and keeps the others in order: [A, B, C]
    // with A becomes [B, C, A].
    std::rotate(it, it + 1, subviews_.end());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    PLATFORM_UI_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    std::rotate(subviews_.begin(), it, it + 1);
}

void View::removeFromSuperview() {
    PLATFORM_UI_MAIN_THREAD();
    detachFromSuperview();
}

void View::detachFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) return;
    auto keep = weak_from_this().lock();  // the superview may hold the last reference
    Window* before = rootWindow();
    auto& list = parent->subviews_;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const std::shared_ptr<View>& v) { return v.get() == this; }),
               list.end());
    superview_.reset();
    didMoveToSuperview();
    notifyWindowChanged(before, nullptr);
}

void View::notifyWindowChanged(Window* before, Window* after) {
    // A move within one window, or between two trees without a window, calls no window hooks.
    if (before == after) return;
    forEachView([after](View& v) {
        v.didMoveToWindow();
        // A controller's view lays out (viewDidLayoutSubviews) when it comes on screen.
        if (after && !v.owner_.expired()) v.setNeedsLayout();
    });
}

void View::relinkChildren() const {
    std::weak_ptr<View> self = std::const_pointer_cast<View>(weak_from_this().lock());
    if (self.expired()) return;
    for (const auto& child : subviews_) {
        // Only missing links are filled in; a child that already has a living superview keeps it.
        if (child->superview_.expired()) child->superview_ = self;
    }
}

void View::notifyVisibilityChanged() {
    forEachView([](View& v) { v.visibilityMayHaveChanged(); });
}

bool View::isDescendantOf(const View& ancestor) const {
    for (const View* v = this; v;) {
        if (v == &ancestor) return true;
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return false;
}

std::shared_ptr<ViewController> View::enclosingViewController() const {
    for (auto v = std::const_pointer_cast<View>(weak_from_this().lock()); v; v = v->superview()) {
        if (auto owner = v->owner_.lock()) return owner;
    }
    // Reached also when no shared_ptr owns this view: the loop then never starts, and its own
    // controller must be checked here.
    if (auto owner = owner_.lock()) return owner;
    return nullptr;
}

std::shared_ptr<View> View::findView(std::string_view identifier) const {
    if (identifier_ == identifier) return std::const_pointer_cast<View>(weak_from_this().lock());
    for (const auto& child : subviews_) {
        if (auto found = child->findView(identifier)) return found;
    }
    return nullptr;
}

// Depth first, so the first match wins when tags repeat. Tags start at 0, so a search for 0
// returns this view itself unless it was given another tag.
std::shared_ptr<View> View::viewWithTag(std::int64_t tag) const {
    if (tag_ == tag) return std::const_pointer_cast<View>(weak_from_this().lock());
    for (const auto& child : subviews_) {
        if (auto found = child->viewWithTag(tag)) return found;
    }
    return nullptr;
}

void View::forEachView(const std::function<void(View&)>& visit) {
    visit(*this);
    // Copied after the visit, so children added by visiting this view are included, and the copy
    // keeps each child alive if a later visit removes it.
    auto children = subviews_;  // a visitor may change the tree
    for (const auto& child : children) child->forEachView(visit);
}

bool View::isHiddenInHierarchy() const {
    for (const View* v = this; v;) {
        if (v->hidden_ || v->alpha_ <= 0) return true;
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return false;
}

// Coordinates

Point View::toSuperview(Point p) const {
    // Without a transform this is a shift: frame origin (10, 20) and scroll offset (0, 30) take
    // (5, 40) to (15, 30).
    if (transform_.isIdentity()) return frame_.origin + (p - boundsOrigin_);
    const Point boundsCenter{boundsOrigin_.x + frame_.width() / 2,
                             boundsOrigin_.y + frame_.height() / 2};
    // The transform acts around the centre of the bounds. In a 100 by 50 view at (0, 0) scaled by
    // 2, the point (100, 25) is (50, 0) from the centre, becomes (100, 0) and lands on (150, 25).
    const Point turned = transform_.apply(p - boundsCenter);
    return frame_.center() + turned;
}

// The exact reverse of toSuperview; a change to one needs the matching change in the other, or
// round trips drift.
Point View::fromSuperview(Point p) const {
    if (transform_.isIdentity()) return boundsOrigin_ + (p - frame_.origin);
    const Point boundsCenter{boundsOrigin_.x + frame_.width() / 2,
                             boundsOrigin_.y + frame_.height() / 2};
    return boundsCenter + transform_.inverted().apply(p - frame_.center());
}

Point View::convertToWindow(Point p) const {
    const View* v = this;
    // Stops at the root without applying the root's own frame, since the result is in the root's
    // coordinates.
    while (auto parent = v->superview_.lock()) {
        p = v->toSuperview(p);
        v = parent.get();
    }
    return p;
}

Point View::convertFromWindow(Point p) const {
    // The links only lead upwards but the conversion runs downwards, so the path is collected
    // first and then walked from just below the root to this view. For the root itself the walk is
    // empty and the point stays as it is.
    std::vector<const View*> chain;
    for (const View* v = this; v;) {
        chain.push_back(v);
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    // chain.back() is the root, whose coordinates are the window's.
    for (auto it = chain.rbegin() + 1; it < chain.rend(); ++it) p = (*it)->fromSuperview(p);
    return p;
}

namespace {
Rect boundingBox(const std::array<Point, 4>& corners) {
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    // Rotations leave rounding noise; points are whole or halves in practice.
    auto tidy = [](double v) { return std::abs(v - std::round(v)) < 1e-9 ? std::round(v) : v; };
    return {tidy(x0), tidy(y0), tidy(x1 - x0), tidy(y1 - y0)};
}
}  // namespace

// All four corners are needed under rotation: two opposite corners of a square turned by 45
// degrees share an x or a y, and a box around just those would have no width or no height.
Rect View::convertToWindow(Rect r) const {
    return boundingBox({convertToWindow(r.origin), convertToWindow(Point{r.maxX(), r.minY()}),
                        convertToWindow(Point{r.minX(), r.maxY()}),
                        convertToWindow(Point{r.maxX(), r.maxY()})});
}

Point View::convert(Point p, const View& to) const {
    // Goes through root coordinates, so the result has meaning only when both views share a root.
    return to.convertFromWindow(convertToWindow(p));
}

Rect View::convert(Rect r, const View& to) const {
    return boundingBox({convert(r.origin, to), convert(Point{r.maxX(), r.minY()}, to),
                        convert(Point{r.minX(), r.maxY()}, to),
                        convert(Point{r.maxX(), r.maxY()}, to)});
}

// Gestures

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    PLATFORM_UI_MAIN_THREAD();
    if (!recognizer) return;
    // A recognizer belongs to one view at a time, so it leaves its old view before joining this
    // one. Adding it twice to the same view changes nothing.
    if (auto old = recognizer->view(); old && old.get() != this)
        old->removeGestureRecognizer(recognizer);
    if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) !=
        gestureRecognizers_.end())
        return;
    recognizer->view_ = weak_from_this();
    gestureRecognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    PLATFORM_UI_MAIN_THREAD();
    auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (it == gestureRecognizers_.end()) return;
    (*it)->view_.reset();
    gestureRecognizers_.erase(it);
}

bool View::userTapGestures() {
    PLATFORM_UI_MAIN_THREAD();
    bool fired = false;
    // A handler may add or remove recognizers, so the loop runs over a copy. Every tap recognizer
    // in it gets its turn, even after one has fired.
    auto recognizers = gestureRecognizers_;
    for (const auto& recognizer : recognizers) {
        if (dynamic_cast<TapGestureRecognizer*>(recognizer.get()) && recognizer->recognize())
            fired = true;
    }
    return fired;
}

// Layout

void View::setNeedsLayout() {
    PLATFORM_UI_MAIN_THREAD();
    needsLayout_ = true;
    if (layoutPosted_) return;
    // The queued task holds the view weakly, so a pending layout does not keep a discarded view
    // alive.
    std::weak_ptr<View> weak = weak_from_this();
    if (weak.expired()) return;  // not owned yet: lays out when it is added somewhere
    layoutPosted_ = true;
    MainLoop::shared().async([weak] {
        if (auto view = weak.lock()) {
            // Cleared before the pass, so a request made during layout can post another one.
            view->layoutPosted_ = false;
            view->layoutIfNeeded();
        }
    });
}

void View::layoutIfNeeded() {
    PLATFORM_UI_MAIN_THREAD();
    auto keep = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared before layoutSubviews, so a request made from inside it survives for the next
        // pass instead of being wiped out.
        needsLayout_ = false;
        auto owner = owner_.lock();
        if (owner) owner->viewWillLayoutSubviews();
        layoutSubviews();
        if (owner) owner->viewDidLayoutSubviews();
    }
    // Taken after this view's own layout, so subviews it added or resized are laid out in the same
    // pass. The descent happens even when this view was not flagged, because a child may be.
    auto children = subviews_;
    for (const auto& child : children) child->layoutIfNeeded();
}

}  // namespace platform
