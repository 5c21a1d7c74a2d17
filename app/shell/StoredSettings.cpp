#include "app/shell/StoredSettings.h"

#include "platform/foundation/UserDefaults.h"

namespace StoredSettings {

std::string read(const char* key) {
    return platform::UserDefaults::standard().stringForKey(key);
}

bool write(const std::string& value, const char* key) {
    return platform::UserDefaults::standard().setString(value, key);
}

}  // namespace StoredSettings
