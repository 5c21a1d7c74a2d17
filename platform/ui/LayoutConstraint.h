#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

enum class LayoutAttribute {
    left,
    right,
    top,
    bottom,
    leading,
    trailing,
    width,
    height,
    centerX,
    centerY,
    notAnAttribute
};
enum class LayoutRelation { lessThanOrEqual, equal, greaterThanOrEqual };

// A layout rule: first.attribute (relation) second.attribute * multiplier + constant.
// Constraints are recorded on their first view when activated. An activated "equal"
// constraint is also applied once to the first view's frame (positions compared in window
// coordinates when the views have different superviews); there is no solver beyond that.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
  public:
    static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& first,
                                                  LayoutAttribute firstAttribute,
                                                  LayoutRelation relation,
                                                  const std::shared_ptr<View>& second,
                                                  LayoutAttribute secondAttribute,
                                                  double multiplier, double constant);
    static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    std::shared_ptr<View> firstItem() const { return first_.lock(); }
    std::shared_ptr<View> secondItem() const { return second_.lock(); }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    LayoutRelation relation() const { return relation_; }
    double multiplier() const { return multiplier_; }
    double constant() const { return constant_; }
    void setConstant(double constant);
    bool isActive() const { return active_; }
    void setActive(bool active);

    LayoutConstraint(const std::shared_ptr<View>& first, LayoutAttribute firstAttribute,
                     LayoutRelation relation, const std::shared_ptr<View>& second,
                     LayoutAttribute secondAttribute, double multiplier, double constant);

  private:
    void apply();

    std::weak_ptr<View> first_;
    LayoutAttribute firstAttribute_;
    LayoutRelation relation_;
    std::weak_ptr<View> second_;
    LayoutAttribute secondAttribute_;
    double multiplier_;
    double constant_;
    bool active_ = false;
};

}  // namespace platform
