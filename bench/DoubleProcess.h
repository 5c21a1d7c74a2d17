#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/ServiceDouble.h"

// What the benchmarks that count the application's CPU time share: the service double in a
// process of its own, so that its work is not counted, and the process's CPU time.
namespace bench {

// The double in a child process, started before this process has any thread: scripted by
// `script`, it answers one-byte questions on a pipe (with `answer`'s count) and ends when the
// pipe closes, at the latest with this process.
class DoubleProcess {
  public:
    using Script = std::function<void(support::ServiceDouble&)>;
    using Answer = std::function<long(const support::ServiceDouble&, char question)>;

    // None when the double did not start. With a certificate, it speaks HTTPS.
    static std::optional<DoubleProcess> start(const Script& script,
                                              const support::TestCertificate* certificate = nullptr,
                                              const Answer& answer = {}) {
        int questions[2], answers[2];
        if (::pipe(questions) != 0 || ::pipe(answers) != 0) return std::nullopt;
        DoubleProcess child;
        child.secure_ = certificate != nullptr;
        child.pid_ = ::fork();
        if (child.pid_ < 0) return std::nullopt;
        if (child.pid_ == 0) {
            ::close(questions[1]);
            ::close(answers[0]);
            serve(script, certificate, answer, questions[0], answers[1]);
        }
        ::close(questions[0]);
        ::close(answers[1]);
        child.ask_ = questions[1];
        child.answer_ = answers[0];
        if (::read(child.answer_, &child.port_, sizeof child.port_) != sizeof child.port_)
            return std::nullopt;
        return child;
    }

    // Asks the double's count; -1 when it cannot answer.
    long question(char what) const {
        long count = -1;
        if (::write(ask_, &what, 1) != 1 || ::read(answer_, &count, sizeof count) != sizeof count)
            return -1;
        return count;
    }
    std::string baseUrl() const {
        return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
    }
    // Ends the double and waits for it.
    void stop() {
        if (pid_ <= 0) return;
        ::close(ask_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    [[noreturn]] static void serve(const Script& script,
                                   const support::TestCertificate* certificate,
                                   const Answer& answer, int questions, int answers) {
        int status = 1;
        {
            auto service = certificate ? std::make_unique<support::ServiceDouble>(*certificate)
                                       : std::make_unique<support::ServiceDouble>();
            script(*service);
            const int port = service->port();
            if (::write(answers, &port, sizeof port) == sizeof port) {
                char what = 0;
                while (::read(questions, &what, 1) == 1) {
                    const long count = answer ? answer(*service, what) : -1;
                    if (::write(answers, &count, sizeof count) != sizeof count) break;
                }
                status = 0;
            }
        }
        std::_Exit(status);
    }

    pid_t pid_ = -1;
    int ask_ = -1;
    int answer_ = -1;
    int port_ = 0;
    bool secure_ = false;
};

// The CPU time so far of the whole process (every thread), or of the calling thread with
// CLOCK_THREAD_CPUTIME_ID, in seconds.
inline double cpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace bench
