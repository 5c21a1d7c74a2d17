#pragma once

#include <ostream>
#include <streambuf>

namespace platform {

// What the program writes to a stream (standard output), kept in a buffer and written out when
// flushed or full, each write waiting in the main loop until the descriptor takes it
// (MainLoop::waitToWrite): a reader who stopped reading (a paused pager) holds the write, and an
// ending signal still ends the program meanwhile. A write that fails (a closed output, a full
// disk) fails the stream; why it failed is kept for the program to say. Main thread only.
class StandardOutput final : public std::streambuf {
  public:
    // Writes to `fd` as `stream`'s buffer, from here until it is destroyed.
    StandardOutput(std::ostream& stream, int fd);
    ~StandardOutput() override;
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // The error of the write that failed (an errno value), or 0. A write given up because the
    // program is ending is no failure of the output.
    int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    // Writes out what the buffer holds; false when it could not.
    bool writeOut();

    std::ostream& stream_;
    std::streambuf* const before_;
    const int fd_;
    int error_ = 0;
    char buffer_[16 * 1024];
};

}  // namespace platform
