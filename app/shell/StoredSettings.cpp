/*
 * Maps the settings functions onto the platform's standard user defaults and hands back the
 * store's own result unchanged, so a failed write reaches the caller as false.
 */
#include "app/shell/StoredSettings.h"

#include "platform/foundation/UserDefaults.h"

namespace StoredSettings {

std::string read(const char* key) {
    return platform::UserDefaults::standard().stringForKey(key);
}

bool write(const std::string& value, const char* key) {
    return platform::UserDefaults::standard().setString(value, key);
}

namespace {

// Gathers the pairs into one batch, so that the store gets them in a single call.
platform::UserDefaults::Settings together(Values values) {
    return platform::UserDefaults::Settings(values.begin(), values.end());
}

}  // namespace

bool write(Values values) {
    return platform::UserDefaults::standard().setStrings(together(values));
}

bool save(Values values) {
    return platform::UserDefaults::standard().saveStrings(together(values));
}

}  // namespace StoredSettings
