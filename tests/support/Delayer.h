#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/ServerProcess.h"

namespace support {

// The project's round-trip delayer (tools/delayer) on a free loopback port in front of another
// one: every chunk held back by a one-way latency in each direction, closes and resets passed
// on as a network passes them. Runs as a child of this process, its output in `folder`.
// Throws std::runtime_error when it cannot start.
class Delayer {
  public:
    Delayer(int targetPort, std::chrono::milliseconds oneWay, const std::filesystem::path& folder);
    ~Delayer() = default;
    Delayer(const Delayer&) = delete;
    Delayer& operator=(const Delayer&) = delete;

    int port() const { return port_; }

    // Ends it. The connections it carried, less the one made to see it listen; -1 when it
    // did not say.
    long stop();

  private:
    std::filesystem::path output_;
    int port_ = 0;
    ServerProcess process_;
};

}  // namespace support
