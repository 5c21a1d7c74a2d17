#include "tests/support/NginxProxy.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

constexpr int kStartAttempts = 3;
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(10);

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for something to read, or the end, on fd: false when the limit ran out first.
bool readable(int fd, std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, static_cast<int>(std::max<long>(left.count(), 0))) > 0;
}

}  // namespace

NginxProxy::NginxProxy(const NginxOptions& options) : secure_(options.certificate.has_value()) {
    folder_ = makeTempDir("nginx");
    std::string problem;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt)
        if (start(options, problem)) return;
    throw std::runtime_error("nginx did not start (scripts/setup installs it): " + problem);
}

NginxProxy::~NginxProxy() {
    stop();
}

std::string NginxProxy::baseUrl() const {
    return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

bool NginxProxy::start(const NginxOptions& options, std::string& problem) {
    port_ = freeLoopbackPort();
    probePort_ = freeLoopbackPort();
    const std::string dir = folder_.string();
    const std::string timeout = std::to_string(options.keepaliveTimeout.count()) + "s";
    std::ofstream config(folder_ / "nginx.conf", std::ios::trunc);
    config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
           << "pid " << dir << "/nginx.pid;\nerror_log " << dir << "/error.log warn;\n"
           << "events { worker_connections 256; }\n"
           << "http {\n  access_log off;\n"
           << "  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir
           << "/proxy;\n  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir
           << "/uwsgi;\n  scgi_temp_path " << dir << "/scgi;\n"
           << "  keepalive_timeout " << timeout
           << (options.announceTimeout ? " " + timeout : std::string()) << ";\n"
           << "  keepalive_requests " << options.keepaliveRequests << ";\n"
           << "  server {\n    listen 127.0.0.1:" << port_ << (secure_ ? " ssl" : "") << ";\n"
           << "    listen 127.0.0.1:" << probePort_ << ";\n";
    if (secure_)
        config << "    ssl_certificate " << options.certificate->certFile.string() << ";\n"
               << "    ssl_certificate_key " << options.certificate->keyFile.string() << ";\n";
    config << "    location = /probe { return 204; }\n"
           << "    location / {\n      proxy_pass http://127.0.0.1:" << options.upstreamPort
           << ";\n      proxy_next_upstream off;\n    }\n  }\n}\n";
    config.close();

    const std::string conf = dir + "/nginx.conf";
    const std::string log = dir + "/error.log";
    std::vector<const char*> arguments = {"nginx",      "-p", dir.c_str(), "-c",
                                          conf.c_str(), "-e", log.c_str(), nullptr};
    const int output =
        ::open((folder_ / "output.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only what is safe between fork and exec in a process with threads.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(126);
        if (output >= 0) {
            ::dup2(output, STDOUT_FILENO);
            ::dup2(output, STDERR_FILENO);
        }
        auto* argv = const_cast<char* const*>(arguments.data());
        ::execv("/usr/sbin/nginx", argv);
        ::execvp("nginx", argv);
        ::_exit(127);
    }
    if (output >= 0) ::close(output);
    if (pid_ < 0) {
        problem = "cannot fork";
        return false;
    }
    // Ready once both ports accept; a process that ended has failed.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            problem = WIFEXITED(status) && WEXITSTATUS(status) == 127
                          ? "no nginx program found"
                          : contentOf(folder_ / "output.log") + contentOf(folder_ / "error.log");
            return false;
        }
        const int first = connectToLoopback(port_);
        const int second = first < 0 ? -1 : connectToLoopback(probePort_);
        if (first >= 0) ::close(first);
        if (second >= 0) {
            ::close(second);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
    problem = "no answer within the start limit";
    return false;
}

void NginxProxy::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

bool NginxProxy::waitForIdleCloses(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int fd = connectToLoopback(probePort_);
    if (fd < 0) return false;
    const std::string ask = "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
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
            return answered;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
        answered = answer.find("\r\n\r\n") != std::string::npos;
    }
    ::close(fd);
    return false;
}

}  // namespace support
