// Writes settings to the standard store (in MEMBER_APP_DATA_DIR) and ends by returning from
// main while the store's first file write is slow and two more writes are pending. The file
// then holds "last" under "TOKEN" only if the end of the process waited for them.

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/foundation/UserDefaults.h"

namespace {

// Outlives main: the store's queue may still call in while the process ends.
std::atomic<bool> busy{false};

}  // namespace

int main() {
    auto& settings = platform::UserDefaults::standard();
    settings.observeFileWrites([](const std::string&) {
        if (busy.exchange(true)) return;
        busy.notify_all();
        // A slow disk: main returns while this write is still under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    settings.setString("first", "TOKEN");
    busy.wait(false);
    settings.setString("second", "TOKEN");
    settings.setString("last", "TOKEN");
    return 0;
}
