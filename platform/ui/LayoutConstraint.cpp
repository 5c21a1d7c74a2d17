/*
 * Moves or resizes one view so that an edge, centre or size of it meets a value worked out from
 * another view. Activation puts the constraint in the first view's list, which then shares
 * ownership of it, and runs apply(); that reads both absolute frames and writes the first view's
 * frame. A new constant runs apply() again while the constraint is active. Both views are held
 * weakly, so the steps that need one lock it and give up, or do without it, when it is gone.
 */
#include "platform/ui/LayoutConstraint.h"

#include <algorithm>

#include "platform/ui/MainThread.h"

namespace platform {

namespace {

// Leading reads as left and trailing as right, whatever the writing direction.
double valueOf(const Rect& r, LayoutAttribute attribute) {
    switch (attribute) {
        case LayoutAttribute::left:
        case LayoutAttribute::leading:
            return r.minX();
        case LayoutAttribute::right:
        case LayoutAttribute::trailing:
            return r.maxX();
        case LayoutAttribute::top:
            return r.minY();
        case LayoutAttribute::bottom:
            return r.maxY();
        case LayoutAttribute::width:
            return r.width();
        case LayoutAttribute::height:
            return r.height();
        case LayoutAttribute::centerX:
            return r.midX();
        case LayoutAttribute::centerY:
            return r.midY();
        case LayoutAttribute::notAnAttribute:
            return 0;
    }
    return 0;
}

}  // namespace

LayoutConstraint::LayoutConstraint(const std::shared_ptr<View>& first,
                                   LayoutAttribute firstAttribute, LayoutRelation relation,
                                   const std::shared_ptr<View>& second,
                                   LayoutAttribute secondAttribute, double multiplier,
                                   double constant)
    : first_(first),
      firstAttribute_(firstAttribute),
      relation_(relation),
      second_(second),
      secondAttribute_(secondAttribute),
      multiplier_(multiplier),
      constant_(constant) {}

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& first,
                                                         LayoutAttribute firstAttribute,
                                                         LayoutRelation relation,
                                                         const std::shared_ptr<View>& second,
                                                         LayoutAttribute secondAttribute,
                                                         double multiplier, double constant) {
    // setActive() calls shared_from_this(), which throws unless a shared_ptr owns the constraint.
    return std::make_shared<LayoutConstraint>(first, firstAttribute, relation, second,
                                              secondAttribute, multiplier, constant);
}

// Order matters: each constraint is applied to the frame left by the ones before it. A right edge
// set first moves again when a width follows, since a new width keeps the origin.
void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& c : constraints)
        if (c) c->setActive(true);
}

void LayoutConstraint::deactivate(
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& c : constraints)
        if (c) c->setActive(false);
}

void LayoutConstraint::setConstant(double constant) {
    PLATFORM_UI_MAIN_THREAD();
    constant_ = constant;
    if (active_) apply();
}

void LayoutConstraint::setActive(bool active) {
    PLATFORM_UI_MAIN_THREAD();
    // Keeps a constraint from being listed twice.
    if (active_ == active) return;
    active_ = active;
    auto first = first_.lock();
    if (!first) return;
    auto& list = first->constraints_;
    if (active) {
        list.push_back(shared_from_this());
        apply();
    } else {
        // Takes the constraint off the list but leaves the frame where apply() put it.
        list.erase(std::remove(list.begin(), list.end(), shared_from_this()), list.end());
    }
}

void LayoutConstraint::apply() {
    if (relation_ != LayoutRelation::equal) return;
    auto first = first_.lock();
    if (!first || firstAttribute_ == LayoutAttribute::notAnAttribute) return;
    auto second = second_.lock();
    // Without a second view the constant alone is the target: a length for sizes, a window
    // coordinate for positions. With one, a width of 300 times 0.5 plus 10 gives 160.
    double target = constant_;
    if (second && secondAttribute_ != LayoutAttribute::notAnAttribute)
        target += valueOf(second->absoluteFrame(), secondAttribute_) * multiplier_;

    Rect frame = first->frame();
    const Rect absolute = first->absoluteFrame();
    switch (firstAttribute_) {
        case LayoutAttribute::width:
            frame.size.width = target;
            break;
        case LayoutAttribute::height:
            frame.size.height = target;
            break;
        case LayoutAttribute::left:
        case LayoutAttribute::leading:
        case LayoutAttribute::right:
        case LayoutAttribute::trailing:
        case LayoutAttribute::centerX:
            // The frame is in the superview's coordinates and the target in the window's, so the
            // origin moves by the gap. A right edge at 120 with target 150 takes an origin of 20
            // to 50.
            frame.origin.x += target - valueOf(absolute, firstAttribute_);
            break;
        case LayoutAttribute::top:
        case LayoutAttribute::bottom:
        case LayoutAttribute::centerY:
            frame.origin.y += target - valueOf(absolute, firstAttribute_);
            break;
        case LayoutAttribute::notAnAttribute:
            return;
    }
    first->setFrame(frame);
}

}  // namespace platform
