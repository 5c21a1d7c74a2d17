#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Opens a file to read only when it is a regular file: a FIFO, a terminal or a device named
// where a file is expected would hold the reader for ever (a FIFO until someone writes to it).
// The descriptor (close-on-exec, blocking reads), or -1 with why in `problem`: the system's
// words, or "not a regular file"; errno is kept for a missing file (ENOENT, ENOTDIR).
int openRegularFile(const std::filesystem::path& path, std::string& problem);

// The bytes of a regular file opened so, at most `limit` + 1 of them (more than `limit` shows
// that the file is larger, without reading it whole); nothing, with why in `problem`, when it
// cannot be opened or read (errno as openRegularFile leaves it for a missing file). For text
// (std::string) and for picture data (std::vector<std::uint8_t>).
template <typename Bytes>
std::optional<Bytes> readRegularFile(const std::filesystem::path& path, std::size_t limit,
                                     std::string& problem);

}  // namespace platform
