#pragma once

#include <filesystem>
#include <optional>
#include <string>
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
        std::string problem;
        const std::vector<std::string> arguments(argv.begin() + 1, argv.end());
        // Started once one connection to the port is accepted.
        if (process_.start(argv.front(), arguments, {port_}, log_, problem)) probes_ = 1;
    }
    ListeningProgram(const ListeningProgram&) = delete;
    ListeningProgram& operator=(const ListeningProgram&) = delete;

    bool running() { return process_.pid() > 0 && probe(); }
    int port() const { return port_; }
    // The connections made to see whether it listens.
    int probes() const { return probes_; }

    // Ends the program; what it printed.
    std::string stop() {
        process_.stop();
        return support::contentOf(log_);
    }

  private:
    bool probe() {
        const bool listening = support::acceptsOnLoopback(port_);
        probes_ += listening ? 1 : 0;
        return listening;
    }

    int port_;
    std::filesystem::path log_;
    support::ServerProcess process_;
    int probes_ = 0;
};

}  // namespace bench
