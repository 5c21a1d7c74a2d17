// The helper servers the keep-alive cases start: one counts as started only once it listens
// itself, as tests side by side can be handed the same free port; one stopped leaves none of
// its processes behind.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/Loopback.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A loopback port another test's server holds: this process listens on it.
class PortHeldElsewhere {
  public:
    PortHeldElsewhere() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~PortHeldElsewhere() { ::close(fd_); }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(ServerProcessTest, APortAnotherServerAnswersOnIsNotTakenForTheProcesssOwn) {
    PortHeldElsewhere held;
    ASSERT_NE(held.port(), 0);
    ASSERT_TRUE(support::acceptsOnLoopback(held.port()));
    EXPECT_TRUE(support::listensOnLoopback(::getpid(), held.port()));

    // A server that never binds the port (it could not, as the port is taken) and ends.
    support::ServerProcess server;
    std::string problem;
    const auto output = support::makeTempDir("server-process") / "output.log";
    EXPECT_FALSE(server.start("sleep", {"1"}, {held.port()}, output, problem));
    // Refused as a process that ended (having printed nothing), not one never found.
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(support::listensOnLoopback(::getpid(), support::freeLoopbackPort()));
}

#ifdef SERVICE_DOUBLE_PROGRAM
// Whether a process runs (one that has ended but is not reaped yet does not).
bool runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');  // after the command, which may hold anything
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(ServerProcessTest, StoppedItLeavesNoneOfItsProcessesBehind) {
    // The server ends at SIGTERM; a worker of its own ignores it and would outlive it, as
    // Apache's workers did.
    const int port = support::freeLoopbackPort();
    const auto folder = support::makeTempDir("server-process");
    const std::string scenario = (support::sourceDir() / "demo" / "scenario.json").string();
    support::ServerProcess server;
    std::string problem;
    ASSERT_TRUE(server.start(
        "sh",
        {"-c",
         "(trap '' TERM; exec sleep 600) & echo $! >\"$3\"; exec \"$0\" "
         "--scenario \"$1\" --port \"$2\"",
         SERVICE_DOUBLE_PROGRAM, scenario, std::to_string(port), (folder / "worker").string()},
        {port}, folder / "output.log", problem))
        << problem;
    pid_t worker = 0;
    std::ifstream(folder / "worker") >> worker;
    ASSERT_GT(worker, 0);
    ASSERT_TRUE(runs(worker));

    server.stop();
    // SIGKILL has been sent; the worker ends as the system gets to it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (runs(worker) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(runs(worker));
    if (runs(worker)) ::kill(worker, SIGKILL);
}
#endif

}  // namespace
