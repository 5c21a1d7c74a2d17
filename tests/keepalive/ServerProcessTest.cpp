// The helper servers the keep-alive cases start: one counts as started only once it listens
// itself, as tests side by side can be handed the same free port.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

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

}  // namespace
