// A slow disk for a program under test: preloaded (LD_PRELOAD), it holds the fsync of every
// temporary settings file while the file named by HELD_FSYNC_WHILE exists and, when
// HELD_FSYNC_CONTAINING is set, the file being synced holds that text. At most a minute.
// HELD_FSYNC_DELAY_MS slows each of those syncs by that many milliseconds (a slow disk for
// measurements by hand). With HELD_FOLDER_FSYNC_FAILS set to an error number, the sync of any
// folder fails with it (EIO: a disk that cannot confirm a rename).

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Whether the descriptor is a temporary settings file's.
bool isSettings(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    return std::strstr(path, "settings.json.tmp-") != nullptr;
}

bool isHeld(int fd) {
    const char* hold = std::getenv("HELD_FSYNC_WHILE");
    if (!hold || ::access(hold, F_OK) != 0 || !isSettings(fd)) return false;
    const char* containing = std::getenv("HELD_FSYNC_CONTAINING");
    if (!containing) return true;
    std::string text;
    char chunk[4096];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
        at += got;
    }
    return text.find(containing) != std::string::npos;
}

bool isFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (const char* error = std::getenv("HELD_FOLDER_FSYNC_FAILS"); error && isFolder(fd)) {
        errno = static_cast<int>(std::strtol(error, nullptr, 10));
        return -1;
    }
    if (const char* delay = std::getenv("HELD_FSYNC_DELAY_MS"); delay && isSettings(fd)) {
        const long milliseconds = std::strtol(delay, nullptr, 10);
        const timespec pause{milliseconds / 1000, milliseconds % 1000 * 1000000};
        ::nanosleep(&pause, nullptr);
    }
    if (isHeld(fd)) {
        const char* hold = std::getenv("HELD_FSYNC_WHILE");
        for (int waited = 0; waited < 60000 && ::access(hold, F_OK) == 0; ++waited) {
            const timespec millisecond{0, 1000000};
            ::nanosleep(&millisecond, nullptr);
        }
    }
    return real(fd);
}
