#pragma once

#include <string>

// The six stored settings, kept in the platform's user defaults. Every read asks the store at
// that moment (nobody caches a setting); a key never written reads as "". Safe from any
// thread.
namespace StoredSettings {

inline constexpr const char* token = "TOKEN";
inline constexpr const char* userId = "USER_ID";
inline constexpr const char* loginType = "LOGIN_TYPE";
inline constexpr const char* loginPin = "LOGIN_PIN";
inline constexpr const char* userType = "USER_TYPE";
inline constexpr const char* userName = "USER_NAME";

std::string read(const char* key);
// False when the store did not keep the value (too large, or not saved to disk): a save
// that depends on it must not be shown as done.
bool write(const std::string& value, const char* key);

}  // namespace StoredSettings
