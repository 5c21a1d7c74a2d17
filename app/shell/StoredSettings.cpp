#include "app/shell/StoredSettings.h"

#include "platform/foundation/UserDefaults.h"

namespace StoredSettings {

std::string read(const char* key) {
    return platform::UserDefaults::standard().stringForKey(key);
}

void write(const std::string& value, const char* key) {
    platform::UserDefaults::standard().setString(value, key);
}

}  // namespace StoredSettings
