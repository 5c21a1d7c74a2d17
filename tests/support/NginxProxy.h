#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/Loopback.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/ServiceDouble.h"

namespace support {

// How the web server in front of the double keeps connections.
struct NginxOptions {
    int upstreamPort = 0;                        // the double's (plain HTTP)
    std::optional<TestCertificate> certificate;  // HTTPS towards the client when given
    std::chrono::seconds keepaliveTimeout{1};
    // Announce the limit in each answer ("Keep-Alive: timeout=T"); nginx does not by default.
    bool announceTimeout = false;
    // Answers on one connection: the last says "close" over HTTP/1.1; over HTTP/2 a GOAWAY
    // follows it, and streams the client opened after that one are refused.
    int keepaliveRequests = 1000;
    bool http2 = false;  // offered beside HTTP/1.1 over TLS
    // A master process with its workers, as nginx runs as a service, so that reload() starts
    // new workers and lets the old ones finish gracefully.
    bool reloadable = false;
};

// Debian's nginx as a reverse proxy in front of the service double, on a free loopback port,
// with its configuration, logs and pid in a folder of its own, running as a child of this
// process. Throws std::runtime_error when it cannot start.
class NginxProxy {
  public:
    explicit NginxProxy(const NginxOptions& options);
    ~NginxProxy();
    NginxProxy(const NginxProxy&) = delete;
    NginxProxy& operator=(const NginxProxy&) = delete;

    // "https://127.0.0.1:PORT" (or http), the base address without the endpoint path.
    std::string baseUrl() const;
    int port() const { return port_; }
    std::string endpointUrl() const { return baseUrl() + "/api/index.php"; }

    // Waits until nginx has closed, for its keep-alive limit, every idle connection whose
    // last answer went out before this call: it asks on a connection of its own and waits for
    // nginx to close that one (later than any connection idle since before). False when that
    // did not happen within the limit.
    bool waitForIdleCloses(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

    // What `nginx -s reload` does (reloadable only): new workers take new connections, the old
    // ones finish what they have and close theirs. Returns once an old worker has begun its
    // graceful end; false when that did not happen within the limit.
    bool reload(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits until the workers a reload let go have ended, every connection they held closed;
    // false when that did not happen within the limit.
    bool waitForOldWorkers(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

    // What `nginx -s stop` and a start again do: nginx ends at once, closing every
    // connection, and starts anew on the same ports. False when it did not start again.
    bool restart();

    // The requests nginx has logged with that method, each as "METHOD PROTOCOL STATUS". A
    // request is logged once answered; a refused HTTP/2 stream is no request.
    std::vector<std::string> logged(const std::string& method) const;

  private:
    bool start(const NginxOptions& options, std::string& problem);
    bool run(std::string& problem);

    std::filesystem::path folder_;
    bool secure_ = false;
    int port_ = 0;
    int probePort_ = 0;  // plain HTTP, the same keep-alive rules, answered by nginx itself
    std::size_t workersEnded_ = 0;  // as the log told before the latest reload
    ServerProcess process_;
};

}  // namespace support
