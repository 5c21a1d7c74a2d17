#pragma once

#include <string>
#include <string_view>

// A screen's name for one of its requests: the tag its token renewal carries, which the reply
// ladder passes and the repeat answers to, and the key of the one-action guard of the member
// action it carries. Each screen names its requests once, as constants; no text converts to a
// tag, so a guard and a ladder that name different actions, or a misspelt name, do not compile.
class RequestTag {
  public:
    explicit constexpr RequestTag(std::string_view text) : text_(text) {}

    constexpr std::string_view text() const { return text_; }
    std::string str() const { return std::string(text_); }

    friend constexpr bool operator==(RequestTag a, RequestTag b) { return a.text_ == b.text_; }
    // The tag a token reply brings back is text.
    friend constexpr bool operator==(RequestTag tag, std::string_view text) {
        return tag.text_ == text;
    }

  private:
    std::string_view text_;
};
