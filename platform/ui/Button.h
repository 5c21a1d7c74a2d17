#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

enum class ButtonType { custom, system };

// A button with a title and an image per state. Its title label shows the title of the current
// state (the normal one when that state has none); code may also write the title label's text
// directly, which is then what is shown until a title is set again or the state changes.
// Its image view likewise shows the current state's image.
class Button : public Control {
  public:
    explicit Button(ButtonType type = ButtonType::system);
    explicit Button(Rect frame, ButtonType type = ButtonType::system);

    ViewKind kind() const override { return ViewKind::button; }
    // The shown title: the title label's text.
    std::string displayText() const override;

    ButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, ControlState state = ControlState::normal);
    std::optional<std::string> title(ControlState state = ControlState::normal) const;
    // The title for the current state as set with setTitle (normal as fallback).
    std::optional<std::string> currentTitle() const;
    void setTitleColor(std::optional<Color> color, ControlState state = ControlState::normal);
    std::optional<Color> titleColor(ControlState state = ControlState::normal) const;
    void setImage(std::shared_ptr<Image> image, ControlState state = ControlState::normal);
    std::shared_ptr<Image> image(ControlState state = ControlState::normal) const;
    std::shared_ptr<Image> currentImage() const;
    void setBackgroundImage(std::shared_ptr<Image> image,
                            ControlState state = ControlState::normal);
    std::shared_ptr<Image> backgroundImage(ControlState state = ControlState::normal) const;

    // Subviews of the button; created with it, never null.
    const std::shared_ptr<Label>& titleLabel() const {
        relinkChildren();
        return titleLabel_;
    }
    const std::shared_ptr<ImageView>& imageView() const {
        relinkChildren();
        return imageView_;
    }

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void setFrame(Rect frame) override;

  private:
    void refreshContent();

    ButtonType type_;
    std::map<ControlState, std::optional<std::string>> titles_;
    std::map<ControlState, std::optional<Color>> titleColors_;
    std::map<ControlState, std::shared_ptr<Image>> images_;
    std::map<ControlState, std::shared_ptr<Image>> backgroundImages_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
};

}  // namespace platform
