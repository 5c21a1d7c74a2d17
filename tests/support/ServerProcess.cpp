#include "tests/support/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/Loopback.h"

namespace support {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(10);

}  // namespace

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ServerProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<int>& ports, const std::filesystem::path& output,
                          std::string& problem) {
    stop();
    const std::string installed = "/usr/sbin/" + program;
    std::vector<const char*> argv = {program.c_str()};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Closed in the child by its exec (or its end): until then the child still holds this
    // process's descriptors, listening sockets among them, and would pass for listening itself.
    int execed[2] = {-1, -1};
    if (::pipe2(execed, O_CLOEXEC) != 0) {
        if (out >= 0) ::close(out);
        problem = "cannot make a pipe";
        return false;
    }
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only what is safe between fork and exec in a process with threads.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(126);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        auto* args = const_cast<char* const*>(argv.data());
        ::execv(installed.c_str(), args);
        ::execvp(program.c_str(), args);
        ::_exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);  // either side may come first
    if (out >= 0) ::close(out);
    ::close(execed[1]);
    if (pid_ > 0) {
        char none = 0;
        while (::read(execed[0], &none, 1) < 0 && errno == EINTR) {
        }
    }
    ::close(execed[0]);
    if (pid_ < 0) {
        problem = "cannot fork";
        return false;
    }
    // Ready once every port accepts and is the process's own; a process that ended has failed.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ended()) {
            const int status = reap();
            problem = WIFEXITED(status) && WEXITSTATUS(status) == 127
                          ? "no " + program + " program found"
                          : contentOf(output);
            return false;
        }
        // Its own: another test's server may accept on a port both were handed.
        if (std::all_of(ports.begin(), ports.end(), [&](int port) {
                return listensOnLoopback(pid_, port) && acceptsOnLoopback(port);
            }))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
    problem = "no answer within the start limit";
    return false;
}

void ServerProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    while (!ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    reap();
}

// Not reaped: until then its process id is its group's and no other process's, so that the
// group's SIGKILL reaches only what the server started.
bool ServerProcess::ended() const {
    siginfo_t child{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &child, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           child.si_pid != 0;
}

int ServerProcess::reap() {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

}  // namespace support
