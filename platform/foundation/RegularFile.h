#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Opens a file only when it is a regular file: a FIFO, a terminal or a device named where a
// file is expected would hold the reader for ever (a FIFO until someone writes to it). `flags`
// are open(2)'s access and creation flags: to read by default; O_NOFOLLOW refuses a link;
// O_CREAT makes a missing file, private to the user (0600). The descriptor (close-on-exec,
// blocking), or -1 with why in `problem`: the system's words, or "not a regular file"; errno is
// kept for a missing file (ENOENT, ENOTDIR) and a link refused (ELOOP).
int openRegularFile(const std::filesystem::path& path, std::string& problem, int flags = O_RDONLY);

// The bytes of a regular file opened so, at most `limit` + 1 of them (more than `limit` shows
// that the file is larger, without reading it whole); nothing, with why in `problem`, when it
// cannot be opened or read (errno as openRegularFile leaves it for a missing file). For text
// (std::string) and for picture data (std::vector<std::uint8_t>).
template <typename Bytes>
std::optional<Bytes> readRegularFile(const std::filesystem::path& path, std::size_t limit,
                                     std::string& problem);

}  // namespace platform
