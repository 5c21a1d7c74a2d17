#pragma once

#include <memory>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace platform {

class TextField;

enum class KeyboardType {
    standard,
    asciiCapable,
    numberPad,
    decimalPad,
    phonePad,
    emailAddress,
    url,
    numbersAndPunctuation
};
enum class BorderStyle { none, line, bezel, roundedRect };

class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual void textFieldDidEndEditing(TextField&) {}
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

// One line of editable text. Its text is never absent ("" when empty).
class TextField : public Control {
  public:
    TextField();
    explicit TextField(Rect frame);

    ViewKind kind() const override { return ViewKind::field; }
    // The text as typed; the display masks secure fields itself.
    std::string displayText() const override { return text_; }

    const std::string& text() const { return text_; }
    // In code: no event is sent.
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure);
    KeyboardType keyboardType() const { return keyboard_; }
    void setKeyboardType(KeyboardType type);
    Font font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    BorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(BorderStyle style);

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) { delegate_ = delegate; }

    // Editing (the keyboard): begin sends editing-did-begin, end editing-did-end.
    bool isEditing() const { return editing_; }
    bool becomeFirstResponder();
    bool resignFirstResponder();

    // The member replaces the text by typing: begins editing (if not yet), sets the text,
    // sends editing-changed, then ends editing. False when the field is disabled.
    bool userType(const std::string& text);

  private:
    std::string text_;
    std::string placeholder_;
    bool secure_ = false;
    KeyboardType keyboard_ = KeyboardType::standard;
    Font font_ = Font::system(14);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::natural;
    BorderStyle borderStyle_ = BorderStyle::none;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
};

}  // namespace platform
