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
// the double: run in the foreground as a child of this process, in a process group of its own
// with the workers it starts, its output to a file. It does not outlive this process: when this
// process ends, it is sent SIGTERM, and so stops its workers itself.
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
    // SIGTERM (the server's own stop, which ends its workers), then, once it has ended or a
    // limit has passed, SIGKILL to every process left in its group: a worker that ignores
    // SIGTERM or that its server left behind.
    void stop();
    pid_t pid() const { return pid_; }

  private:
    // Whether the server has ended (it is left unreaped).
    bool ended() const;
    // SIGKILL to every process left in the server's group, then the server reaped: its status.
    int reap();

    pid_t pid_ = -1;
};

// A whole file's text ("" when it cannot be read).
std::string contentOf(const std::filesystem::path& file);

}  // namespace support
