// The round-trip delayer: a TCP relay on loopback that holds every chunk back by a one-way
// latency in each direction, so that a client on this machine sees a wide-area round trip in
// front of a server on it. A close (of one half) is passed on as a close, and a reset as a
// reset, each after the same latency and after the bytes sent before it, as a network does:
// bytes that reach an end which is gone make it answer with a reset, which travels back the
// same way. It connects to the target at once, so a TCP handshake costs nothing here.
//
//   delayer LISTEN_PORT TARGET_PORT ONE_WAY_MS
//
// Loopback only. At most 256 connections at once and 4 MiB held in each direction of one
// (reading waits beyond that). Ends on SIGTERM or SIGINT, and with the process that started
// it, printing the connections it carried and the resets it passed on.

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMostRelays = 256;
constexpr std::size_t kMostHeldBytes = 4 * 1024 * 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr long kLongestDelayMs = 60'000;
constexpr auto kLongestDrain = std::chrono::seconds(1);

// What one end sent, on its way to the other: bytes, its close, or its reset.
struct Chunk {
    enum class Kind { bytes, close, reset };
    Kind kind;
    Clock::time_point due;
    std::string bytes;
    std::size_t written = 0;
};

// One socket of a relay.
struct End {
    int fd = -1;
    bool readDone = false;   // it sent its close or its reset: nothing more comes from it
    bool writeDone = false;  // we closed our half towards it, or reset it
};

// One direction of a relay: what `from` sent, held until due, then written to `to`.
struct Way {
    Way(End* sender, End* receiver) : from(sender), to(receiver) {}

    End* from;
    End* to;
    std::deque<Chunk> held;
    std::size_t heldBytes = 0;
    bool blocked = false;          // `to` takes no more bytes for now
    Clock::time_point drainUntil;  // a reset waits for the bytes before it to leave
    bool resetOnItsWay = false;

    void hold(Chunk::Kind kind, Clock::time_point due, std::string bytes = {}) {
        heldBytes += bytes.size();
        held.push_back(Chunk{kind, due, std::move(bytes)});
    }
};

struct Relay {
    End client;
    End server;
    bool connected = false;  // the connection to the target is made
    Way up{&client, &server};
    Way down{&server, &client};
    bool ended = false;
};

std::optional<long> numberIn(std::string_view text, long least, long most) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

sockaddr_in loopback(int port) {
    return {AF_INET, htons(static_cast<std::uint16_t>(port)), {htonl(INADDR_LOOPBACK)}, {}};
}

void noDelay(int fd) {
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// Closes with a reset rather than a close.
void resetAndClose(End& end) {
    if (end.fd < 0) return;
    linger now{1, 0};
    ::setsockopt(end.fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(end.fd);
    end.fd = -1;
}

void closeEnd(End& end) {
    if (end.fd >= 0) ::close(end.fd);
    end.fd = -1;
}

class Delayer {
  public:
    Delayer(int target, std::chrono::milliseconds delay) : target_(target), delay_(delay) {}

    bool listen(int port, int signals) {
        signals_ = signals;
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        const sockaddr_in address = loopback(port);
        return listener_ >= 0 &&
               ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                   0 &&
               ::listen(listener_, 64) == 0;
    }

    // Until a signal to end.
    void run() {
        for (;;) {
            const auto now = Clock::now();
            for (Relay& relay : relays_) {
                deliver(relay, relay.up, now);
                deliver(relay, relay.down, now);
            }
            relays_.remove_if([](Relay& relay) { return finish(relay); });
            if (!wait()) return;
        }
    }

    void end() {
        for (Relay& relay : relays_) {
            closeEnd(relay.client);
            closeEnd(relay.server);
        }
        relays_.clear();
        if (listener_ >= 0) ::close(listener_);
        std::printf("connections %ld\nresets %ld\n", connections_, resets_);
        std::fflush(stdout);
    }

  private:
    // Polls every socket that may bring something, and wakes for the next chunk due; false on
    // a signal to end.
    bool wait() {
        std::vector<pollfd> watched;
        std::vector<std::pair<Relay*, End*>> owners;
        watched.push_back({signals_, POLLIN, 0});
        if (relays_.size() < kMostRelays) watched.push_back({listener_, POLLIN, 0});
        const std::size_t fixed = watched.size();
        for (Relay& relay : relays_) {
            for (End* end : {&relay.client, &relay.server}) {
                if (end->fd < 0) continue;
                const Way& from = end == &relay.client ? relay.up : relay.down;
                const Way& into = end == &relay.client ? relay.down : relay.up;
                short events = 0;
                if (!end->readDone && from.heldBytes < kMostHeldBytes) events |= POLLIN;
                if (into.blocked || (end == &relay.server && !relay.connected)) events |= POLLOUT;
                // Otherwise watched only for a reset, until both halves are done.
                if (events == 0 && end->readDone && end->writeDone) continue;
                watched.push_back({end->fd, events, 0});
                owners.emplace_back(&relay, end);
            }
        }
        const int ready = ::poll(watched.data(), watched.size(), timeoutMs());
        if (ready < 0) return errno == EINTR;
        if (watched[0].revents != 0) return false;
        if (fixed > 1 && watched[1].revents != 0) accept();
        for (std::size_t i = fixed; i < watched.size(); ++i) {
            if (watched[i].revents == 0) continue;
            auto [relay, end] = owners[i - fixed];
            if (end->fd != watched[i].fd) continue;  // reset meanwhile
            handle(*relay, *end, watched[i].revents);
        }
        return true;
    }

    int timeoutMs() const {
        auto earliest = Clock::time_point::max();
        for (const Relay& relay : relays_) {
            for (const Way* way : {&relay.up, &relay.down}) {
                if (way->held.empty() || way->blocked) continue;
                if (way == &relay.up && !relay.connected) continue;
                earliest = std::min(earliest, std::max(way->held.front().due, way->drainUntil));
            }
        }
        if (earliest == Clock::time_point::max()) return -1;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now());
        return static_cast<int>(std::clamp<long>(wait.count(), 0, INT_MAX));
    }

    void accept() {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) return;
        ++connections_;
        Relay& relay = relays_.emplace_back();
        relay.client.fd = client;
        noDelay(client);
        relay.server.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(target_);
        if (relay.server.fd < 0) {
            serverGone(relay);
            return;
        }
        noDelay(relay.server.fd);
        if (::connect(relay.server.fd, reinterpret_cast<const sockaddr*>(&address),
                      sizeof address) == 0)
            relay.connected = true;
        else if (errno != EINPROGRESS)
            serverGone(relay);
    }

    void handle(Relay& relay, End& end, short revents) {
        const bool isServer = &end == &relay.server;
        if (isServer && !relay.connected) {
            // Made, unless it failed with nothing to read: what the target sent (and a reset
            // that followed it) is read as from any connection.
            int error = 0;
            socklen_t size = sizeof error;
            if (!(revents & POLLIN)) ::getsockopt(end.fd, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error != 0) {
                serverGone(relay);
                return;
            }
            relay.connected = true;
        }
        Way& from = isServer ? relay.down : relay.up;
        Way& into = isServer ? relay.up : relay.down;
        if (revents & POLLOUT) into.blocked = false;
        if ((revents & POLLIN) && !end.readDone) read(relay, from);
        if ((revents & POLLERR) && end.fd >= 0) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(end.fd, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error != 0) gone(relay, into);
        }
    }

    void read(Relay& relay, Way& way) {
        char buffer[kChunkBytes];
        const ssize_t n = ::recv(way.from->fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0 && way.to->writeDone) return;  // on its way to an end that is gone
        if (n > 0) {
            way.hold(Chunk::Kind::bytes, Clock::now() + delay_,
                     std::string(buffer, static_cast<std::size_t>(n)));
            return;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (n == 0) {
            way.from->readDone = true;
            way.hold(Chunk::Kind::close, Clock::now() + delay_);
            return;
        }
        // Its end reset the connection.
        gone(relay, &way == &relay.up ? relay.down : relay.up);
    }

    // The end `way` writes to is gone (it reset, or refused what reached it): nothing more
    // goes there, and its reset travels back to the other end, after what that end was sent
    // before.
    void gone(Relay& relay, Way& way) {
        Way& back = &way == &relay.up ? relay.down : relay.up;
        way.held.clear();
        way.heldBytes = 0;
        way.blocked = false;
        way.to->writeDone = true;
        way.to->readDone = true;
        if (back.resetOnItsWay) return;
        back.resetOnItsWay = true;
        back.hold(Chunk::Kind::reset, Clock::now() + delay_);
    }

    // The target refused the connection, or could not be asked: the client is reset.
    void serverGone(Relay& relay) {
        closeEnd(relay.server);
        relay.connected = true;  // nothing waits for it any more
        gone(relay, relay.up);
    }

    void deliver(Relay& relay, Way& way, Clock::time_point now) {
        if (&way == &relay.up && !relay.connected) return;
        if (now < way.drainUntil) return;
        while (!way.blocked && !way.held.empty() && way.held.front().due <= now) {
            Chunk& chunk = way.held.front();
            if (chunk.kind == Chunk::Kind::reset) {
                // The bytes before it leave first: a reset drops what the system still holds.
                int unsent = 0;
                if (::ioctl(way.to->fd, SIOCOUTQ, &unsent) == 0 && unsent > 0 &&
                    now < chunk.due + kLongestDrain) {
                    way.drainUntil = now + std::chrono::milliseconds(1);
                    return;
                }
                ++resets_;
                resetAndClose(*way.to);
                relay.ended = true;
                return;
            }
            if (chunk.kind == Chunk::Kind::close) {
                ::shutdown(way.to->fd, SHUT_WR);
                way.to->writeDone = true;
            } else {
                const ssize_t n =
                    ::send(way.to->fd, chunk.bytes.data() + chunk.written,
                           chunk.bytes.size() - chunk.written, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                    way.blocked = true;
                    return;
                }
                if (n < 0) {
                    gone(relay, way);
                    return;
                }
                chunk.written += static_cast<std::size_t>(n);
                way.heldBytes -= static_cast<std::size_t>(n);
                if (chunk.written < chunk.bytes.size()) continue;
            }
            way.held.pop_front();
        }
    }

    // True once the relay is over: a reset went through, or both closes did.
    static bool finish(Relay& relay) {
        const bool closed = relay.client.writeDone && relay.server.writeDone &&
                            relay.up.held.empty() && relay.down.held.empty() &&
                            relay.client.readDone && relay.server.readDone;
        if (!relay.ended && !closed) return false;
        closeEnd(relay.client);
        closeEnd(relay.server);
        return true;
    }

    const int target_;
    const std::chrono::milliseconds delay_;
    int signals_ = -1;
    int listener_ = -1;
    std::list<Relay> relays_;  // stable addresses: the poll's owners point into it
    long connections_ = 0;
    long resets_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const auto listen = argc == 4 ? numberIn(argv[1], 1, 65535) : std::nullopt;
    const auto target = argc == 4 ? numberIn(argv[2], 1, 65535) : std::nullopt;
    const auto delay = argc == 4 ? numberIn(argv[3], 0, kLongestDelayMs) : std::nullopt;
    if (!listen || !target || !delay) {
        std::fprintf(stderr, "usage: delayer LISTEN_PORT TARGET_PORT ONE_WAY_MS (0 to %ld)\n",
                     kLongestDelayMs);
        return 2;
    }
    // The signals that end it are read like any other event; a write to a gone end fails
    // rather than ending the program.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    ::sigprocmask(SIG_BLOCK, &ending, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    const int signals = ::signalfd(-1, &ending, SFD_CLOEXEC);
    int parentDeath = 0;
    if (::prctl(PR_GET_PDEATHSIG, &parentDeath) == 0 && parentDeath == 0)
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);

    Delayer delayer(static_cast<int>(*target), std::chrono::milliseconds(*delay));
    if (signals < 0 || !delayer.listen(static_cast<int>(*listen), signals)) {
        std::fprintf(stderr, "delayer: cannot listen on 127.0.0.1:%ld: %s\n", *listen,
                     std::strerror(errno));
        return 1;
    }
    delayer.run();
    delayer.end();
    return 0;
}
