/*
 * Spawns a program with its standard streams on pipes, feeds its input, gathers what it prints and
 * waits for its end. The constructor prepares environment, arguments, pipes and signal actions
 * before the spawn, then keeps only its own ends of the pipes. A failed start leaves the pid and
 * the descriptors at -1, which the other methods take as nothing to do. waitForExit() goes on
 * reading standard output, so a program blocked on a full pipe can still finish. Standard error is
 * read only by readErrorsUntil().
 */
#include "tests/support/PipedProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace support {

namespace {

// Without a '=' the whole entry is the name, so a bare "NAME" compares equal to "NAME=VALUE".
std::string nameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// Used for both ways of starting a program. startWithSignals() goes through this list alone, so an
// ignored signal missing from it has an effect only in the constructor.
constexpr int starterSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGTSTP, SIGWINCH};

bool isIn(const std::vector<int>& signals, int signal) {
    return std::find(signals.begin(), signals.end(), signal) != signals.end();
}

// With A=0, B=2 and C=3 in the environment, the changes "A=1" and "B" give C=3 and A=1: every
// named entry is dropped first, then those with a value are added.
std::vector<std::string> changedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const bool changed = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
            return nameOf(change) == nameOf(text);
        });
        if (!changed) result.push_back(text);
    }
    for (const auto& change : changes)
        if (change.find('=') != std::string::npos) result.push_back(change);
    return result;
}

}  // namespace

void startWithSignals(const std::vector<int>& ignored) {
    // Nothing here allocates or locks, as the time between fork and exec requires.
    for (int signal : starterSignals) ::signal(signal, isIn(ignored, signal) ? SIG_IGN : SIG_DFL);
}

PipedProgram::PipedProgram(const std::string& path,
                           const std::vector<std::string>& environmentChanges,
                           const std::vector<std::string>& arguments, bool readErrors,
                           const std::vector<int>& ignored, const std::vector<int>& closed) {
    const auto environment = changedEnvironment(environmentChanges);
    std::vector<char*> envp;
    // These pointers lead into the strings of `environment`, which must stay alive and unchanged
    // until the spawn.
    for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int in[2], out[2] = {-1, -1}, err[2] = {-1, -1};
    // Close-on-exec keeps our ends out of the child. Holding the writing end of its own input, it
    // would never see that input end. The copies dup2 makes do not carry the flag, so they stay
    // open.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0 || (readErrors && ::pipe2(err, O_CLOEXEC) != 0)) {
        // Descriptors of a pipe that was not made are still -1, and closing those does nothing.
        for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        return;
    }
    // Spawned, not forked: copying this (threaded, often large) process's page tables would
    // count in the start-up the benchmarks measure, and the child only executes anyway.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (readErrors) ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // File actions run in the order they were added, so these closes come after the dup2 actions,
    // which would otherwise open the descriptors again.
    for (int fd : closed) ::posix_spawn_file_actions_addclose(&actions, fd);
    // A spawned program inherits what this process ignores and nothing else it set: the
    // signals to ignore are ignored here for the moment of the spawn.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : starterSignals)
        if (!isIn(ignored, signal)) sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // All actions are saved before the first is changed, so a signal named twice in `ignored`
    // still gets its earlier action back.
    std::vector<struct sigaction> before(ignored.size());
    for (std::size_t i = 0; i < ignored.size(); ++i) ::sigaction(ignored[i], nullptr, &before[i]);
    for (int signal : ignored) ::signal(signal, SIG_IGN);
    pid_t child = -1;
    // posix_spawn() returns its error as a number, with 0 for success, and takes the path as it
    // stands without searching PATH.
    if (::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0)
        pid_ = child;
    for (std::size_t i = 0; i < ignored.size(); ++i) ::sigaction(ignored[i], &before[i], nullptr);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The child's ends must be closed here: while this process held a writing end, its reads would
    // never reach the end of the text.
    if (readErrors) ::close(err[1]);
    input_ = in[1];
    output_fd_ = out[0];
    errors_fd_ = err[0];
    if (pid_ < 0) {
        closeInput();
        closeOutput();
        if (errors_fd_ >= 0) ::close(errors_fd_);
        errors_fd_ = -1;
    }
}

PipedProgram::~PipedProgram() {
    // Once waitForExit() has collected the program, its pid may belong to another process and must
    // not be signalled.
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    closeInput();
    closeOutput();
    if (errors_fd_ >= 0) ::close(errors_fd_);
}

void PipedProgram::write(std::string_view text) {
    while (!text.empty() && input_ >= 0) {
        const ssize_t n = ::write(input_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        // One write may take only part of the text: 4 bytes taken of 10 leave 6 for the next
        // round.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PipedProgram::closeInput() {
    if (input_ >= 0) ::close(input_);
    // The -1 makes a second close harmless; the destructor closes again whatever the test has
    // already closed.
    input_ = -1;
}

void PipedProgram::closeOutput() {
    if (output_fd_ >= 0) ::close(output_fd_);
    output_fd_ = -1;
}

namespace {

// Reads `fd` into `text` until `done` holds for it, the patience ends or the text ends.
bool readUntilOn(int fd, std::string& text, const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    // Asked before the first read, so text gathered by an earlier call can satisfy it at once.
    while (!done(text)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // Each read gets only the time that is left, so output arriving in small pieces cannot
        // stretch the patience.
        if (left <= std::chrono::milliseconds::zero() || !readAvailable(fd, text, left))
            return done(text);
    }
    return true;
}

}  // namespace

bool PipedProgram::readUntil(const std::function<bool(const std::string&)>& done,
                             std::chrono::milliseconds patience) {
    return readUntilOn(output_fd_, output_, done, patience);
}

bool PipedProgram::readErrorsUntil(const std::function<bool(const std::string&)>& done,
                                   std::chrono::milliseconds patience) {
    return readUntilOn(errors_fd_, errors_, done, patience);
}

int PipedProgram::waitForExit(std::chrono::milliseconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (pid_ > 0 && !exited_) {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            // The status is given once: a later call skips the loop and returns -1.
            exited_ = true;
            if (WIFSIGNALED(status)) endingSignal_ = WTERMSIG(status);
            // The last output can still be in the pipe after the exit. This is skipped after
            // stopReading(), when readSome() returns true each time and the loop would not end.
            while (reading_ && readSome(std::chrono::milliseconds(10))) {
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= end) return -1;
        readSome(std::chrono::milliseconds(10));
    }
    return -1;
}

bool readAvailable(int fd, std::string& output, std::chrono::milliseconds wait) {
    // A descriptor of -1 stands for a closed stream or one never piped, and counts as ended.
    if (fd < 0) return false;
    pollfd polled{fd, POLLIN, 0};
    const int ready =
        ::poll(&polled, 1, static_cast<int>(std::min<long long>(wait.count(), 60000)));
    if (ready < 0) return errno == EINTR;
    // True without new text means only that the time ran out, so a caller that loops needs a
    // deadline of its own.
    if (ready == 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// False once the output has ended. Not reading, it only lets the wait pass.
bool PipedProgram::readSome(std::chrono::milliseconds wait) {
    if (!reading_) {
        ::poll(nullptr, 0, static_cast<int>(wait.count()));
        return true;
    }
    return readAvailable(output_fd_, output_, wait);
}

bool PipedProgram::outputFull() const {
    // Asked through a writer of the test's own on the same pipe (opened anew, so that it never
    // waits), closed at once.
    const std::string pipe = "/proc/self/fd/" + std::to_string(output_fd_);
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // After closeOutput() the path ends in -1, the open fails and the pipe counts as not full.
    if (writer < 0) return false;
    pollfd room{writer, POLLOUT, 0};
    // With no time to wait, poll() returns 0 exactly when the pipe has no room for a writer now.
    const bool full = ::poll(&room, 1, 0) == 0;
    ::close(writer);
    return full;
}

}  // namespace support
