#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// The signals a program's starter may have set to be ignored (nohup, a script's background
// job): a program under test starts with them at their default actions, whatever the tests'
// own starter ignored, but those the case names. For a child between fork and exec
// (async-signal-safe).
void startWithSignals(const std::vector<int>& ignored);

// Waits up to `wait` (at most a minute) for what a program prints on `fd` and appends it to
// `output`; false once the output has ended.
bool readAvailable(int fd, std::string& output, std::chrono::milliseconds wait);

// A program (member-app) run with its standard input and output on pipes of ours, driven by
// piped commands as a script drives it. Its standard error goes where ours does, or to a pipe
// of ours when asked.
class PipedProgram {
  public:
    // The environment is ours with these changes: "NAME=VALUE" sets, "NAME" alone removes.
    // `arguments` follow the program's name on its command line. With `readErrors`, its
    // standard error is read too (errors()). It starts with `ignored` signals ignored, and the
    // others a starter may ignore at their default actions (startWithSignals), and without the
    // standard descriptors in `closed` (`<&-`, `>&-`, `2>&-`).
    PipedProgram(const std::string& path, const std::vector<std::string>& environmentChanges,
                 const std::vector<std::string>& arguments = {}, bool readErrors = false,
                 const std::vector<int>& ignored = {}, const std::vector<int>& closed = {});
    // Ends the program (SIGKILL) if it is still running.
    ~PipedProgram();
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void write(std::string_view text);
    void closeInput();
    // Its output's reader goes away: the program's next write meets a closed pipe.
    void closeOutput();
    // Its output's reader stops reading (a paused pager): what the program writes from here on
    // stays in the pipe, and its writes wait once the pipe is full.
    void stopReading() { reading_ = false; }
    // Whether the output's pipe is full: a write of the program's waits for a reader.
    bool outputFull() const;

    // Reads what the program prints until `done` holds for all of it so far (true) or the
    // patience ends (false).
    bool readUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds patience);
    const std::string& output() const { return output_; }
    // The same for its standard error (with `readErrors`); false also once it has ended.
    bool readErrorsUntil(const std::function<bool(const std::string&)>& done,
                         std::chrono::milliseconds patience);
    const std::string& errors() const { return errors_; }

    // Waits for the program to end: its exit status, or -1 when it did not end within the
    // patience or ended by a signal.
    int waitForExit(std::chrono::milliseconds patience);
    // The signal that ended the program (after waitForExit), or 0.
    int endingSignal() const { return endingSignal_; }

  private:
    bool readSome(std::chrono::milliseconds wait);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_fd_ = -1;
    int errors_fd_ = -1;
    bool exited_ = false;
    bool reading_ = true;
    int endingSignal_ = 0;
    std::string output_;
    std::string errors_;
};

}  // namespace support
