#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

// Starts of a server on new free ports before a test gives up: a port found free may be taken
// before the server binds it.
inline constexpr int kStartAttempts = 3;

// A Debian web server (nginx, Apache) or the round-trip delayer that a test puts in front of
// the double: run in the foreground as a child of this process (which it does not outlive),
// its output to a file.
class ServerProcess {
  public:
    ServerProcess() = default;
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Runs /usr/sbin/PROGRAM (else PROGRAM on the PATH, or where a path names it) and waits until
    // every port accepts. False, with what it printed, when it ended or did not listen within the
    // limit.
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<int>& ports, const std::filesystem::path& output,
               std::string& problem);
    // SIGTERM, and SIGKILL when it has not ended within a limit.
    void stop();
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

// A whole file's text ("" when it cannot be read).
std::string contentOf(const std::filesystem::path& file);

}  // namespace support
