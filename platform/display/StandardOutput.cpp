#include "platform/display/StandardOutput.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "platform/dispatch/MainLoop.h"

namespace platform {

StandardOutput::StandardOutput(std::ostream& stream, int fd)
    : stream_(stream), before_(stream.rdbuf()), fd_(fd) {
    stream_.flush();
    setp(buffer_, buffer_ + sizeof buffer_);
    stream_.rdbuf(this);
}

StandardOutput::~StandardOutput() {
    writeOut();
    stream_.rdbuf(before_);
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
    if (!writeOut()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int StandardOutput::sync() {
    return writeOut() ? 0 : -1;
}

bool StandardOutput::writeOut() {
    // What is left once the program is ending, or after a failed write, is dropped.
    const char* from = pbase();
    while (from < pptr() && error_ == 0 && MainLoop::shared().waitToWrite(fd_)) {
        // No more than a pipe takes at once once it has room: a larger write could wait in the
        // system again, out of the loop's sight.
        const auto size = std::min<std::ptrdiff_t>(pptr() - from, PIPE_BUF);
        const ssize_t written = ::write(fd_, from, static_cast<std::size_t>(size));
        if (written >= 0) {
            from += written;
        } else if (errno != EINTR && errno != EAGAIN) {
            error_ = errno;
        }
    }
    const bool whole = from == pptr();
    setp(buffer_, buffer_ + sizeof buffer_);
    return whole;
}

}  // namespace platform
