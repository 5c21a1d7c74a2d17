#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"

namespace platform {

class GestureRecognizer;
class LayoutConstraint;
class ViewController;
class Window;

// What a view is, for the display and the driver.
enum class ViewKind {
    view,
    label,
    button,
    field,
    textview,
    image,
    segment,
    picker,
    table,
    collection,
    busy,  // activity indicator
    blur,
    scroll,
    tableCell,
    collectionCell,
    window,
};

// The word the display prints for a kind: label, button, field, textview, image, segment,
// picker, table, collection, busy; every other kind prints as "view".
const char* kindName(ViewKind kind);

enum class ContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, center, top, bottom };

// A rectangle of the screen and the root of every widget. Views are owned by shared_ptr:
// a superview owns its subviews, a subview refers back weakly. Main thread only (checked in
// debug builds once a main thread has been adopted).
class View : public std::enable_shared_from_this<View> {
  public:
    View();
    explicit View(Rect frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual ViewKind kind() const { return ViewKind::view; }
    // What the display shows as the view's text ("" for plain views): a label's text, a
    // button's shown title, a field's or text view's text (unmasked; the display masks
    // secure fields), a segment's titles, an image's description.
    virtual std::string displayText() const { return {}; }

    // The name the driver and the display find the view by (outlets carry their outlet name).
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier);

    // Geometry. The frame is in the superview's coordinates (untransformed); the bounds'
    // origin is the scroll offset of the contents.
    Rect frame() const { return frame_; }
    virtual void setFrame(Rect frame);
    Rect bounds() const { return {boundsOrigin_, frame_.size}; }
    virtual void setBounds(Rect bounds);
    Point center() const { return frame_.center(); }
    void setCenter(Point center);
    AffineTransform transform() const { return transform_; }
    void setTransform(AffineTransform transform);

    // Appearance.
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    std::optional<Color> tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    // The layer's corner radius, border and clipping; these shorthands write the layer.
    const std::shared_ptr<Layer>& layer() const { return layer_; }
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips);

    // A number the code attaches (handlers read the sender's tag).
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled);
    // What the member enters through this view and the views inside it is a secret (the keys
    // of a PIN pad): the display keeps the commands that act on them out of its history, as
    // it does for a secure field's.
    bool isSecretInput() const { return secretInput_; }
    void setSecretInput(bool secret);
    // Tapping this control dismisses the screen it is on (its back or close button): the
    // display names it as the way off a screen presented over another.
    bool closesScreen() const { return closesScreen_; }
    void setClosesScreen(bool closes);
    // Tapping this control leads to an image picker (maybe through a sheet that asks where
    // from): the display names it to a member who answers a picker that is not open.
    bool opensImagePicker() const { return opensImagePicker_; }
    void setOpensImagePicker(bool opens);

    // Hierarchy. Subviews are ordered back to front.
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    bool isDescendantOf(const View& ancestor) const;  // true for the view itself
    // The window the view is in (the root of its tree when that root is a Window).
    std::shared_ptr<Window> window() const;
    // The controller whose root view this is, if any.
    std::shared_ptr<ViewController> owningViewController() const { return owner_.lock(); }
    // The nearest controller owning this view or one of its ancestors.
    std::shared_ptr<ViewController> enclosingViewController() const;

    // Searches this view and its descendants, depth first in subview order.
    std::shared_ptr<View> findView(std::string_view identifier) const;
    template <class T>
    std::shared_ptr<T> find(std::string_view identifier) const {
        return std::dynamic_pointer_cast<T>(findView(identifier));
    }
    std::shared_ptr<View> viewWithTag(std::int64_t tag) const;
    // Calls `visit` for this view and every descendant, parents before children.
    void forEachView(const std::function<void(View&)>& visit);

    // Visibility: hidden or fully transparent itself or through an ancestor.
    bool isHiddenInHierarchy() const;
    bool isVisibleInHierarchy() const { return !isHiddenInHierarchy(); }

    // Coordinates. "Window" coordinates are those of the root of the view's tree (the window
    // when the view is in one); transforms are applied.
    Point convertToWindow(Point p) const;
    Rect convertToWindow(Rect r) const;
    Point convertFromWindow(Point p) const;
    Point convert(Point p, const View& to) const;
    Rect convert(Rect r, const View& to) const;
    // The view's bounds in window coordinates (the box around them when transformed).
    Rect absoluteFrame() const { return convertToWindow(bounds()); }

    // Gestures: a tap recognizer makes any view tappable.
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }
    // The member taps the view: fires its enabled tap recognizers. False when there was none.
    bool userTapGestures();

    // Constraints whose first item is this view (activated ones), in activation order.
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const {
        return constraints_;
    }

    // Layout. setNeedsLayout posts one layout pass to the main queue (several requests before
    // it runs coalesce); layoutIfNeeded runs a pending pass now, top down through the subtree.
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }
    // Lays out the view's own contents (tables place their visible rows here).
    virtual void layoutSubviews() {}

  protected:
    // Subviews added inside a constructor cannot refer back yet (the view is not owned by a
    // shared_ptr then); they are linked when the view is attached, or by calling this.
    // Only direct subviews can be affected: any view added elsewhere is already owned.
    void relinkChildren() const;

    // Hooks for subclasses.
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    // Called on a subtree whose visibility may have changed (a view of it shown or hidden).
    virtual void visibilityMayHaveChanged() {}

  private:
    friend class ViewController;
    friend class LayoutConstraint;
    friend class Window;

    void attachSubview(const std::shared_ptr<View>& view, std::size_t index);
    void detachFromSuperview();
    void notifyWindowChanged(Window* before, Window* after);
    void notifyVisibilityChanged();
    Point toSuperview(Point p) const;
    Point fromSuperview(Point p) const;
    Window* rootWindow() const;

    std::string identifier_;
    Rect frame_;
    Point boundsOrigin_;
    AffineTransform transform_;
    bool hidden_ = false;
    double alpha_ = 1;
    std::optional<Color> backgroundColor_;
    std::optional<Color> tintColor_;
    ContentMode contentMode_ = ContentMode::scaleToFill;
    std::shared_ptr<Layer> layer_;
    std::int64_t tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool secretInput_ = false;
    bool closesScreen_ = false;
    bool opensImagePicker_ = false;

    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<ViewController> owner_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;

    bool needsLayout_ = false;
    bool layoutPosted_ = false;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace platform

namespace platform {

// Makes a view of class V with an identifier and a frame, as scene builders do for outlets.
template <class V, class... Args>
std::shared_ptr<V> makeView(std::string identifier, Rect frame, Args&&... args) {
    auto view = std::make_shared<V>(std::forward<Args>(args)...);
    view->setFrame(frame);
    view->setIdentifier(std::move(identifier));
    return view;
}

}  // namespace platform
