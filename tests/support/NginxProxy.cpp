/*
 * Writes an nginx configuration into a temporary folder, runs nginx on it as a child, and learns
 * what nginx did from its logs and from a connection of its own. The constructor repeats start()
 * until an attempt succeeds. start() writes the configuration and hands over to run(), which
 * restart() calls alone so that ports and settings stay as they were. reload() and
 * waitForOldWorkers() belong together: the first notes how many worker endings the error log
 * holds, the second waits for that number to change.
 */
#include "tests/support/NginxProxy.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/Loopback.h"
#include "tests/support/TestEnvironment.h"

namespace support {

namespace {

// Both texts are nginx's own wording, logged at notice level. The configuration must keep
// error_log at notice, or the lines would be missing and the waits would run to their limits.
constexpr auto kGracefulEnd = "gracefully shutting down";
constexpr auto kWorkerEnded = "exited with code";

// Waits for something to read, or the end, on fd: false when the limit ran out first.
bool readable(int fd, std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    // A deadline already passed becomes a wait of 0, because poll() takes a negative timeout as no
    // limit at all.
    return ::poll(&watched, 1, static_cast<int>(std::max<long>(left.count(), 0))) > 0;
}

// The lines of a file that contain a text.
std::vector<std::string> linesWith(const std::filesystem::path& file, const std::string& text) {
    // A file that does not exist yet gives no lines, so counts start at 0.
    std::ifstream in(file);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

}  // namespace

NginxProxy::NginxProxy(const NginxOptions& options) : secure_(options.certificate.has_value()) {
    folder_ = makeTempDir("nginx");
    std::string problem;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt)
        if (start(options, problem)) return;
    throw std::runtime_error("nginx did not start (scripts/setup installs it): " + problem);
}

NginxProxy::~NginxProxy() = default;

std::string NginxProxy::baseUrl() const {
    return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

bool NginxProxy::start(const NginxOptions& options, std::string& problem) {
    // Both ports are chosen anew on each attempt, as either can be taken before nginx binds it.
    port_ = freeLoopbackPort();
    probePort_ = freeLoopbackPort();
    const std::string dir = folder_.string();
    const std::string timeout = std::to_string(options.keepaliveTimeout.count()) + "s";
    std::ofstream config(folder_ / "nginx.conf", std::ios::trunc);
    // With the daemon off, nginx stays the very process that was started, so process_ can stop it
    // and reload() can signal it by pid.
    config << "daemon off;\nmaster_process " << (options.reloadable ? "on" : "off")
           << ";\nworker_processes 1;\n"
           << "pid " << dir << "/nginx.pid;\nerror_log " << dir << "/error.log notice;\n"
           << "events { worker_connections 256; }\n"
           << "http {\n  log_format counted '$request_method $server_protocol $status';\n"
           << "  access_log " << dir << "/access.log counted;\n"
           << "  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir
           << "/proxy;\n  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir
           << "/uwsgi;\n  scgi_temp_path " << dir << "/scgi;\n"
           << "  keepalive_timeout " << timeout
           << (options.announceTimeout ? " " + timeout : std::string()) << ";\n"
           << "  keepalive_requests " << options.keepaliveRequests << ";\n"
           << "  server {\n    listen 127.0.0.1:" << port_ << (secure_ ? " ssl" : "")
           << (options.http2 ? " http2" : "") << ";\n"
           << "    listen 127.0.0.1:" << probePort_ << ";\n";
    if (secure_) {
        // TLS 1.3 as well, as nginx offers it from 1.23.4 on and other current servers do.
        config << "    ssl_protocols TLSv1.2 TLSv1.3;\n"
               << "    ssl_certificate " << options.certificate->certFile.string() << ";\n"
               << "    ssl_certificate_key " << options.certificate->keyFile.string() << ";\n";
    }
    // The exact match wins over "/", so a probe never reaches the double.
    config << "    location = /probe { return 204; }\n"
           << "    location / {\n      proxy_pass http://127.0.0.1:" << options.upstreamPort
           << ";\n      proxy_next_upstream off;\n    }\n  }\n}\n";
    // Closed before nginx starts, so that the buffered text is in the file when nginx reads it.
    config.close();
    return run(problem);
}

bool NginxProxy::run(std::string& problem) {
    const std::string dir = folder_.string();
    if (process_.start("nginx", {"-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log"},
                       {port_, probePort_}, folder_ / "output.log", problem))
        return true;
    // The constructor puts this text into its exception, so nginx's own reason for failing is seen
    // there.
    problem += contentOf(folder_ / "error.log");
    return false;
}

bool NginxProxy::restart() {
    // The old process has to give up both ports before the same configuration can bind them again.
    process_.stop();
    std::string problem;
    return run(problem);
}

bool NginxProxy::reload(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Both counts are taken before the signal, since the log keeps the lines of earlier reloads.
    // With 2 graceful ends logged so far, the loop below waits until there are no longer 2.
    // Counted after the signal, the new line could already be included and the wait would miss it.
    const auto ended = linesWith(folder_ / "error.log", kGracefulEnd).size();
    workersEnded_ = linesWith(folder_ / "error.log", kWorkerEnded).size();
    // The pid must be positive: kill() takes 0 or a negative number as a whole group of processes.
    if (process_.pid() <= 0 || ::kill(process_.pid(), SIGHUP) != 0) return false;
    while (linesWith(folder_ / "error.log", kGracefulEnd).size() == ended) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool NginxProxy::waitForOldWorkers(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (linesWith(folder_ / "error.log", kWorkerEnded).size() == workersEnded_) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<std::string> NginxProxy::logged(const std::string& method) const {
    // The space ends the method's name, so a longer name that begins the same way does not match.
    return linesWith(folder_ / "access.log", method + " ");
}

bool NginxProxy::waitForIdleCloses(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int fd = connectToLoopback(probePort_);
    if (fd < 0) return false;
    const std::string ask = "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL makes a connection closed by the other side an error here, where SIGPIPE could
    // end the test process.
    const bool sent =
        ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size());
    // The answer (204, no body), then the close once the connection has been idle for the
    // keep-alive limit.
    std::string answer;
    bool answered = false;
    while (sent && readable(fd, deadline)) {
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ::close(fd);
            // A close counts only after a whole answer. One that comes earlier says nothing about
            // the keep-alive limit, so it gives false.
            return answered;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
        // A 204 has no body, so the blank line after the headers completes it, even when it
        // arrives in pieces.
        answered = answer.find("\r\n\r\n") != std::string::npos;
    }
    ::close(fd);
    return false;
}

}  // namespace support
