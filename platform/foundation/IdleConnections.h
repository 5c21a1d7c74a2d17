#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dispatch/Clock.h"

namespace platform {

// The session's HTTP/1.x connections while they wait in libcurl's cache between requests.
// A service closes an idle connection when its keep-alive limit runs out (over TLS with a
// close_notify first), and libcurl 7.88 still takes such a TLS connection for alive: a
// request sent on it is lost, and sending it again could carry out a payment twice. HTTP/1.1
// sends nothing unasked, so an idle connection whose socket has anything to read, or has hung
// up, is one the service has finished with; so is one idle longer than the service announced
// it would keep it, or than its closes showed (a service that announces nothing still tells
// its limit by closing). Before libcurl may pick a connection (each pass of the session's
// loop, redirects included) such connections are shut on our side, which libcurl's own check
// sees: it drops them and sends the request once on a working connection. A connection a
// transfer uses is never touched (the session speaks HTTP/1.1 only). libcurl's thread only.
//
// Not every close shows a limit: a reload or a restart of the server closes idle connections
// early, and a server short of connections closes some early. A close teaches nothing when it
// comes before the limit announced for that connection, or no later than the longest idle time
// the service was shown to keep a connection: it answered on one idle that long, or one was
// still open that long and its margin more (a close may be on its way for a round trip, and
// is seen a little late on a busy machine). Any other close may be the limit or such an event:
// the shortest holds as the limit until a connection of the service is seen kept past it, which
// a limit the service keeps never lets happen. Closes that come together count as one alone.
class IdleConnections {
  public:
    // A connection is given up this long before the service's limit at least (one round trip
    // more when that is longer): a request must reach the service before it closes.
    static constexpr std::chrono::milliseconds leastMargin{250};

    // What the service announced with its last answer on a connection
    // ("Keep-Alive: timeout=T, max=N"), how long that exchange took to answer, and how long
    // the connection had waited idle before its request (0 for a new connection).
    struct Announced {
        std::optional<std::chrono::seconds> timeout;
        std::optional<long> requestsLeft;
        std::chrono::microseconds roundTrip{0};
        Duration idleBefore{0};
    };

    // Idle times are measured on the session's clock.
    explicit IdleConnections(const Clock& clock) : clock_(clock) {}
    IdleConnections(const IdleConnections&) = delete;
    IdleConnections& operator=(const IdleConnections&) = delete;

    // Keep-Alive's parameters from the header's value (several headers joined by commas);
    // unknown or malformed ones are left out.
    static Announced parseKeepAlive(const std::string& value);

    // libcurl's socket callbacks, with the IdleConnections as their data.
    static curl_socket_t openSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int closeSocket(void* self, curl_socket_t socket);

    // The two ends of a connection as libcurl names them before each request.
    static std::string ends(const char* localIp, long localPort, const char* remoteIp,
                            long remotePort);

    // A transfer's request goes out on the connection with these ends; released when the
    // transfer ends or moves to another connection. How long it had waited idle (0 when it
    // was not among the idle ones).
    Duration claim(const std::string& connection);
    void release(const std::string& connection);

    // A transfer left its HTTP/1.x connection in libcurl's cache, after an answer from the
    // service at `origin` (scheme://host:port).
    void park(const std::string& connection, const std::string& origin, const Announced& announced);

    // Before libcurl may pick a connection: shuts every idle connection the service has
    // finished with, or would be by the time a request reached it.
    void sweep();

    // The idle connections' sockets, for the session's loop to wake when a service closes one
    // (so that the moment is seen, not guessed at the next request).
    std::vector<curl_waitfd>& watched();

  private:
    struct Idle {
        std::string origin;
        TimePoint since{};
        Duration margin{};                  // given up this long before a limit
        std::optional<Duration> announced;  // the limit announced for it
        bool lastRequest = false;           // the service takes no more requests on it
    };
    // What a service's connections showed in this run.
    struct Service {
        Duration keptAtLeast{0};    // the longest idle time it was shown to keep a connection
        std::set<Duration> closes;  // idle times of its closes past that, the shortest first
        std::uint64_t used = 0;     // to forget the service used longest ago first

        // A connection lasted this long idle: closes no later are no limit.
        void kept(Duration idle);
    };

    // The ends of a connected socket, asked of the system once: they stay while it is open.
    const std::string& endsOf(curl_socket_t socket);
    Service* serviceFor(const std::string& origin);
    void closed(const Idle& idle, TimePoint now);
    TimePoint reuseUntil(const Idle& idle) const;
    static bool finishedWith(curl_socket_t socket);
    static void shut(curl_socket_t socket);

    const Clock& clock_;
    std::set<curl_socket_t> open_;
    std::map<curl_socket_t, std::string> ends_;  // of open sockets, once connected
    std::map<curl_socket_t, Idle> idle_;
    std::multiset<std::string> claimed_;
    std::map<std::string, Service> services_;  // for this run only
    std::uint64_t uses_ = 0;
    std::vector<curl_waitfd> watched_;
};

}  // namespace platform
