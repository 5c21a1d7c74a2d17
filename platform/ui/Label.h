#pragma once

#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform {

enum class TextAlignment { natural, left, center, right, justified };

// Static text. Takes no user interaction unless switched on (a tappable label gets a tap
// recognizer and user interaction).
class Label : public View {
  public:
    Label();
    explicit Label(Rect frame);

    ViewKind kind() const override { return ViewKind::label; }
    std::string displayText() const override { return text_; }

    // An absent text reads as "".
    const std::string& text() const { return text_; }
    void setText(std::string text);
    Font font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0 means as many lines as needed.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);

  private:
    std::string text_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::natural;
    int numberOfLines_ = 1;
};

}  // namespace platform
