#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ServerProcess.h"

namespace support {

// Debian's Apache (mod_proxy) as a reverse proxy in front of the service double over plain
// HTTP, on a free loopback port, with its configuration, logs and pid in a folder of its own,
// running as a child of this process. It announces its keep-alive limit
// ("Keep-Alive: timeout=T, max=100") only to a request that asks to be kept alive. Throws
// std::runtime_error when it cannot start.
class ApacheProxy {
  public:
    ApacheProxy(int upstreamPort, std::chrono::seconds keepaliveTimeout);
    ~ApacheProxy() = default;
    ApacheProxy(const ApacheProxy&) = delete;
    ApacheProxy& operator=(const ApacheProxy&) = delete;

    std::string endpointUrl() const;
    int port() const { return port_; }
    // The requests Apache has logged with that method, each as "METHOD PROTOCOL STATUS".
    std::vector<std::string> logged(const std::string& method) const;

  private:
    std::filesystem::path folder_;
    int port_ = 0;
    ServerProcess process_;
};

}  // namespace support
