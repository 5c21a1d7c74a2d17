// The helper servers the keep-alive cases start: one counts as started only once it listens
// itself, as tests side by side can be handed the same free port; one stopped leaves none of
// its processes behind. The round-trip delayer holds each way back by its latency and passes
// closes and resets on as a network does.

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/Delayer.h"
#include "tests/support/Loopback.h"
#include "tests/support/Processes.h"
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
    // The next connection to the port (-1 when none comes within the limit).
    int accept() const {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, 30'000) != 1) return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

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
    const char state = support::processState(pid);
    return state != '?' && state != 'Z';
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

using namespace std::chrono_literals;

constexpr auto kOneWay = 50ms;

// What arrives on a connection until its end (a close, or a reset: then `reset`), within a
// limit.
struct Arrived {
    std::string bytes;
    bool reset = false;
};

Arrived readToTheEnd(int fd) {
    Arrived arrived;
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 30'000) != 1) return arrived;
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            arrived.bytes.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        arrived.reset = n < 0 && errno == ECONNRESET;
        return arrived;
    }
}

// Whether a reset came on a connection whose close came before it, within a limit: the
// system reports it as EPIPE then, the other end having closed its half already.
bool resetAfterTheClose(int fd) {
    pollfd waiting{fd, 0, 0};  // only an error wakes it
    if (::poll(&waiting, 1, 30'000) != 1) return false;
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == EPIPE;
}

// Whether all that was sent on a connection has left, within a limit: a reset drops what the
// system still holds.
bool sentAway(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    int unsent = 0;
    while (::ioctl(fd, SIOCOUTQ, &unsent) == 0 && unsent > 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return unsent == 0;
}

class DelayerTest : public ::testing::Test {
  protected:
    PortHeldElsewhere server;
    support::Delayer delayer{server.port(), kOneWay, support::makeTempDir("delayer")};
    // The connection made to see the delayer listen comes first.
    int probe = server.accept();
    int client = support::connectToLoopback(delayer.port());
    int accepted = server.accept();

    void TearDown() override {
        ::close(probe);
        ::close(client);
        ::close(accepted);
    }
};

// A request, its end (the client's half closed), then the answer and the server's close: each
// arrives whole and in order, the answer a round trip after the request at least.
TEST_F(DelayerTest, EachWayIsHeldBackByTheLatencyAndAHalfCloseIsPassedOn) {
    ASSERT_GE(client, 0);
    ASSERT_GE(accepted, 0);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::send(client, "ping", 4, MSG_NOSIGNAL), 4);
    ::shutdown(client, SHUT_WR);
    const Arrived request = readToTheEnd(accepted);
    EXPECT_EQ(request.bytes, "ping");
    EXPECT_FALSE(request.reset);
    ASSERT_EQ(::send(accepted, "pong", 4, MSG_NOSIGNAL), 4);
    ::shutdown(accepted, SHUT_WR);
    const Arrived answer = readToTheEnd(client);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 2 * kOneWay);
    EXPECT_EQ(answer.bytes, "pong");
    EXPECT_FALSE(answer.reset);
    EXPECT_EQ(delayer.stop(), 1);
}

// A server that resets its connection: the client is reset too, after what was sent before.
TEST_F(DelayerTest, AResetIsPassedOnAsAReset) {
    ASSERT_GE(client, 0);
    ASSERT_GE(accepted, 0);
    ASSERT_EQ(::send(accepted, "last", 4, MSG_NOSIGNAL), 4);
    ASSERT_TRUE(sentAway(accepted));
    linger now{1, 0};
    ::setsockopt(accepted, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(accepted);
    accepted = -1;
    const Arrived arrived = readToTheEnd(client);
    EXPECT_EQ(arrived.bytes, "last");
    EXPECT_TRUE(arrived.reset);
}

// Bytes sent towards a server that has closed the connection (a request crossing its close)
// make it reset the connection, and that reset reaches the client after the close.
TEST_F(DelayerTest, BytesToAClosedEndComeBackAsAReset) {
    ASSERT_GE(client, 0);
    ASSERT_GE(accepted, 0);
    ::close(accepted);
    accepted = -1;
    ASSERT_EQ(::send(client, "late", 4, MSG_NOSIGNAL), 4);
    const Arrived arrived = readToTheEnd(client);
    EXPECT_EQ(arrived.bytes, "");
    EXPECT_FALSE(arrived.reset);  // the close came first
    EXPECT_TRUE(resetAfterTheClose(client));
}

}  // namespace
