#include "platform/foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

int openRegularFile(const std::filesystem::path& path, std::string& problem, int flags) {
    // Without blocking: opening a FIFO to read waits for a writer otherwise.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        problem = std::strerror(errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // A regular file's reads do not block anyway; cleared so that callers read as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

template <typename Bytes>
std::optional<Bytes> readRegularFile(const std::filesystem::path& path, std::size_t limit,
                                     std::string& problem) {
    const int fd = openRegularFile(path, problem);
    if (fd < 0) return std::nullopt;
    // Read in steps, not into a buffer of the bound: most files are far smaller than it.
    Bytes bytes;
    char step[64 * 1024];
    const std::size_t most = std::min(limit, SIZE_MAX - 1) + 1;
    while (bytes.size() < most) {
        const ssize_t n = ::read(fd, step, std::min(sizeof step, most - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            problem = std::strerror(error);
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), step, step + n);
    }
    ::close(fd);
    return bytes;
}

template std::optional<std::string> readRegularFile(const std::filesystem::path&, std::size_t,
                                                    std::string&);
template std::optional<std::vector<std::uint8_t>> readRegularFile(const std::filesystem::path&,
                                                                  std::size_t, std::string&);

}  // namespace platform
