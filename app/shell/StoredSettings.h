#pragma once

#include <initializer_list>
#include <string>
#include <utility>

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
// Settings that belong together (a sign-in's member and lock, a lock and its PIN) reach the
// disk as one state, never one of them alone. False as write().
using Values = std::initializer_list<std::pair<const char*, std::string>>;
bool write(Values values);
// As write(values), and waits for the disk: for a save the member is told about. False when
// they are not on disk as given.
bool save(Values values);

}  // namespace StoredSettings
