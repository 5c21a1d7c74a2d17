#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Loopback.h"
#include "tests/support/ServerProcess.h"

// What the benchmark programs that put a helper server in front of the double share: the
// team's delaying proxy, and a child program that listens on a loopback port.
namespace bench {

// The team's wan_proxy.py, found beside the source tree unless MEMBER_APP_WAN_PROXY names it.
inline std::optional<std::string> findWanProxy() {
    return support::findWanProxy(MEMBER_APP_SOURCE_DIR);
}

// A helper program (the delaying proxy) listening on a port, its standard output and error to
// a file; ended by SIGTERM, and with this process.
class ListeningProgram {
  public:
    ListeningProgram(std::vector<std::string> argv, int port, std::filesystem::path log)
        : port_(port), log_(std::move(log)) {
        using namespace std::chrono_literals;
        std::vector<char*> args;
        for (auto& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(126);
            if (!std::freopen(log_.c_str(), "w", stdout) ||
                ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
                ::_exit(127);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        for (int i = 0; i < 200 && pid_ > 0 && !probe(); ++i) std::this_thread::sleep_for(50ms);
    }
    ~ListeningProgram() { stop(); }
    ListeningProgram(const ListeningProgram&) = delete;
    ListeningProgram& operator=(const ListeningProgram&) = delete;

    bool running() { return pid_ > 0 && probe(); }
    int port() const { return port_; }
    // The connections made to see whether it listens.
    int probes() const { return probes_; }

    // Ends the program; what it printed.
    std::string stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    bool probe() {
        const bool listening = support::acceptsOnLoopback(port_);
        probes_ += listening ? 1 : 0;
        return listening;
    }

    pid_t pid_ = -1;
    int port_;
    std::filesystem::path log_;
    int probes_ = 0;
};

}  // namespace bench
