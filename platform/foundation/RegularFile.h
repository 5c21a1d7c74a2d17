#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Opens a file to read only when it is a regular file: a FIFO, a terminal or a device named
// where a file is expected would hold the reader for ever (a FIFO until someone writes to it).
// The descriptor (close-on-exec, blocking reads), or -1 with why in `problem`: the system's
// words, or "not a regular file"; errno is kept for a missing file (ENOENT, ENOTDIR).
int openRegularFile(const std::filesystem::path& path, std::string& problem);

}  // namespace platform
