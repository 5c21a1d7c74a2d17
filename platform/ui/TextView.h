#pragma once

#include <memory>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class TextView;

class TextViewDelegate {
  public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidEndEditing(TextView&) {}
};

// Several lines of text, editable or not.
class TextView : public ScrollView {
  public:
    TextView();
    explicit TextView(Rect frame);

    ViewKind kind() const override { return ViewKind::textview; }
    std::string displayText() const override { return text_; }

    const std::string& text() const { return text_; }
    // In code: the delegate hears nothing.
    void setText(std::string text);
    Font font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable);

    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setTextViewDelegate(const std::shared_ptr<TextViewDelegate>& delegate) {
        delegate_ = delegate;
    }

    // The member replaces the text by typing (begin, change, end reach the delegate).
    // False when the view is not editable.
    bool userType(const std::string& text);

  private:
    std::string text_;
    Font font_ = Font::system(14);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::natural;
    bool editable_ = true;
    bool selectable_ = true;
    std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace platform
