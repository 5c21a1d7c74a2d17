#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The system-wide pasteboard (copy and paste). Safe from any thread.
class Pasteboard {
  public:
    static Pasteboard& general();

    std::optional<std::string> string() const;
    void setString(std::optional<std::string> text);
    bool hasStrings() const { return string().has_value(); }
    void clear() { setString(std::nullopt); }

  private:
    Pasteboard() = default;
    mutable std::mutex mutex_;
    std::optional<std::string> string_;
};

}  // namespace platform
