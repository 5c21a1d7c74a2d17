#pragma once

#include <string>

// The values two of the stored settings take.
class Preferences {
  public:
    Preferences() = delete;

    // "LOGIN_TYPE": the lock start-up puts in front of the main tab bar.
    static inline const std::string loginTypeNone = "0";
    static inline const std::string loginTypePassword = "1";
    static inline const std::string loginTypePin = "2";
    static inline const std::string loginTypeFinger = "3";

    // "USER_TYPE": the member's kind of plan.
    static inline const std::string userTypeNormal = "1";
    static inline const std::string userTypeBinary = "2";
};
