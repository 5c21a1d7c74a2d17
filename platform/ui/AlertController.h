#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

enum class AlertStyle { alert, actionSheet };
enum class AlertActionStyle { standard, cancel, destructive };

class AlertAction {
  public:
    using Handler = std::function<void(AlertAction&)>;

    AlertAction(std::string title, AlertActionStyle style, Handler handler = {})
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
    static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style,
                                             Handler handler = {}) {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }

    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool hasHandler() const { return static_cast<bool>(handler_); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

  private:
    friend class AlertController;
    std::string title_;
    AlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
};

// An alert or action sheet, presented over the current screen (which stays showing beneath).
// Its view has a label "alertTitle", a label "alertMessage" and one button per action,
// "alertAction0", "alertAction1", ... titled with the actions' titles. Choosing an action
// dismisses the sheet and then runs the action's handler.
class AlertController : public ViewController {
  public:
    AlertController(std::optional<std::string> title, std::optional<std::string> message,
                    AlertStyle style);
    static std::shared_ptr<AlertController> make(std::optional<std::string> title,
                                                 std::optional<std::string> message,
                                                 AlertStyle style);

    std::string className() const override { return "AlertController"; }

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    AlertStyle preferredStyle() const { return style_; }

    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }

    // The member chooses an action (by index or title). False when there is none or it is
    // disabled.
    bool userChoose(std::size_t index);
    bool userChoose(const std::string& title);

    void loadView() override;

  private:
    void chooseAction(const std::shared_ptr<AlertAction>& action);

    std::optional<std::string> title_;
    std::optional<std::string> message_;
    AlertStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
};

}  // namespace platform
