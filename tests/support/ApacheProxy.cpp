/*
 * Runs a private Apache on loopback as a reverse proxy to the given upstream port. The constructor
 * writes a configuration into a temporary folder and starts the server from it. The port it
 * settles on goes into endpointUrl(), and the access log in the same folder is what logged() reads
 * back.
 */
#include "tests/support/ApacheProxy.h"

#include <fstream>
#include <stdexcept>

#include "tests/support/Loopback.h"
#include "tests/support/TestEnvironment.h"

namespace support {

namespace {

constexpr auto kModules = "/usr/lib/apache2/modules/";

}  // namespace

ApacheProxy::ApacheProxy(int upstreamPort, std::chrono::seconds keepaliveTimeout)
    : folder_(makeTempDir("apache")) {
    const std::string dir = folder_.string();
    std::string problem;
    // Another process can take a free port before Apache binds it, so each attempt picks a port
    // again and rewrites the configuration.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        port_ = freeLoopbackPort();
        std::ofstream config(folder_ / "apache2.conf", std::ios::trunc);
        config << "ServerRoot " << dir << "\nDefaultRuntimeDir " << dir << "\nPidFile " << dir
               << "/apache2.pid\nMutex file:" << dir
               << " default\nServerName 127.0.0.1\n"
               // Its workers' user when started as root (ignored otherwise).
               << "User www-data\nGroup www-data\n"
               << "Listen 127.0.0.1:" << port_ << "\n";
        for (const char* module : {"mpm_event", "authz_core", "proxy", "proxy_http"})
            config << "LoadModule " << module << "_module " << kModules << "mod_" << module
                   << ".so\n";
        // Debian's stock keep-alive settings, but for the limit.
        config << "KeepAlive On\nMaxKeepAliveRequests 100\nKeepAliveTimeout "
               << keepaliveTimeout.count() << "\n"
               << "ErrorLog " << dir << "/error.log\n"
               << "LogFormat \"%m %H %>s\" counted\nCustomLog " << dir << "/access.log counted\n"
               << "ProxyPass \"/\" \"http://127.0.0.1:" << upstreamPort << "/\"\n";
        // Closing flushes the buffered text, so Apache reads a complete file.
        config.close();
        // -DFOREGROUND keeps Apache from detaching from the process started here.
        if (process_.start("apache2", {"-f", dir + "/apache2.conf", "-DFOREGROUND"}, {port_},
                           folder_ / "output.log", problem))
            return;
        problem += contentOf(folder_ / "error.log");
    }
    throw std::runtime_error("apache2 did not start (scripts/setup installs it): " + problem);
}

std::string ApacheProxy::endpointUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/api/index.php";
}

std::vector<std::string> ApacheProxy::logged(const std::string& method) const {
    std::ifstream in(folder_ / "access.log");
    std::vector<std::string> found;
    // A line reads like "POST HTTP/1.1 200"; the added space makes the whole method match, not
    // just a prefix. A log that cannot be opened gives an empty list.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(method + " ", 0) == 0) found.push_back(line);
    return found;
}

}  // namespace support
