#include "platform/foundation/IdleConnections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/foundation/HttpText.h"
#include "platform/foundation/Trace.h"

namespace platform {

namespace {

// What a service announces is taken up to these bounds: no connection is kept longer, and
// nothing past them changes what the session does.
constexpr long kLongestTimeoutSeconds = 24 * 60 * 60;
constexpr long kMostRequests = 1'000'000;

// The services remembered; the one used longest ago goes first.
constexpr std::size_t kServices = 32;
// The closes remembered per service; past them the longest goes (the shortest is the limit).
constexpr std::size_t kCloses = 8;

// A count as HTTP writes one (digits only, no sign or unit), taken as `most` when larger.
std::optional<long> countIn(std::string_view text, long most) {
    if (text.empty()) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(most, value * 10 + (c - '0'));  // never past most, so never overflows
    }
    return value;
}

// A parameter's value: a token as it stands, or a quoted string without its quotes and
// escapes; "" when neither (an unclosed quote, a quote inside a token).
std::string valueOf(std::string_view text) {
    if (text.empty() || text.front() != '"') {
        return text.find('"') == std::string_view::npos ? std::string(text) : std::string();
    }
    std::string value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            value += text[++i];
        } else if (text[i] == '"') {
            return i + 1 == text.size() ? value : std::string();
        } else {
            value += text[i];
        }
    }
    return {};
}

// The comma-separated parameters of a header value; a comma inside quotes separates nothing.
std::vector<std::string> parametersOf(const std::string& value) {
    std::vector<std::string> parameters(1);
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == ',' && !quoted) {
            parameters.emplace_back();
            continue;
        }
        parameters.back() += c;
        if (c == '"') quoted = !quoted;
        if (c == '\\' && quoted && i + 1 < value.size()) parameters.back() += value[++i];
    }
    return parameters;
}

template <class Value>
void keepShortest(std::optional<Value>& kept, Value found) {
    kept = kept ? std::min(*kept, found) : found;
}

std::string endText(const sockaddr_storage& storage) {
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(in.sin_port));
    }
    if (storage.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(in6.sin6_port));
    }
    return {};
}

}  // namespace

// Where a parameter comes twice, the shorter limit holds: a connection is never kept longer
// than either says.
IdleConnections::Announced IdleConnections::parseKeepAlive(const std::string& value) {
    Announced announced;
    for (const std::string& parameter : parametersOf(value)) {
        const auto equals = parameter.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = lowerCase(trimmed(parameter.substr(0, equals)));
        const std::string text = valueOf(trimmed(parameter.substr(equals + 1)));
        if (name == "timeout") {
            if (auto seconds = countIn(text, kLongestTimeoutSeconds))
                keepShortest(announced.timeout, std::chrono::seconds(*seconds));
        } else if (name == "max") {
            if (auto count = countIn(text, kMostRequests))
                keepShortest(announced.requestsLeft, *count);
        }
    }
    return announced;
}

curl_socket_t IdleConnections::openSocket(void* self, curlsocktype purpose,
                                          curl_sockaddr* address) {
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    const curl_socket_t socket =
        ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket != CURL_SOCKET_BAD) static_cast<IdleConnections*>(self)->open_.insert(socket);
    return socket;
}

int IdleConnections::closeSocket(void* self, curl_socket_t socket) {
    auto* connections = static_cast<IdleConnections*>(self);
    connections->open_.erase(socket);
    connections->ends_.erase(socket);
    connections->idle_.erase(socket);
    return ::close(socket);
}

std::string IdleConnections::ends(const char* localIp, long localPort, const char* remoteIp,
                                  long remotePort) {
    return std::string(localIp ? localIp : "") + ":" + std::to_string(localPort) + ">" +
           (remoteIp ? remoteIp : "") + ":" + std::to_string(remotePort);
}

const std::string& IdleConnections::endsOf(curl_socket_t socket) {
    static const std::string unknown;
    if (auto known = ends_.find(socket); known != ends_.end()) return known->second;
    if (!open_.contains(socket)) return unknown;  // not one of ours: nothing to remember
    sockaddr_storage local{};
    sockaddr_storage remote{};
    socklen_t localSize = sizeof local;
    socklen_t remoteSize = sizeof remote;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(socket, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0)
        return unknown;  // not connected yet: asked again next time
    return ends_[socket] = endText(local) + ">" + endText(remote);
}

Duration IdleConnections::claim(const std::string& connection) {
    claimed_.insert(connection);
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if (endsOf(it->first) == connection) {
            const Duration idleFor = clock_.now() - it->second.since;
            idle_.erase(it);
            return idleFor;
        }
    }
    return Duration::zero();
}

void IdleConnections::release(const std::string& connection) {
    if (auto it = claimed_.find(connection); it != claimed_.end()) claimed_.erase(it);
}

void IdleConnections::park(const std::string& connection, const std::string& origin,
                           const Announced& announced) {
    // Another transfer took the connection as this one left it.
    if (connection.empty() || claimed_.contains(connection)) return;
    const auto socket = std::find_if(
        open_.begin(), open_.end(), [&](curl_socket_t open) { return endsOf(open) == connection; });
    if (socket == open_.end()) return;  // libcurl closed it
    // The service answered after that long idle: it keeps a connection at least so long.
    if (Service* service = serviceFor(origin)) service->kept(announced.idleBefore);
    Idle& idle = idle_[*socket];
    idle.origin = origin;
    idle.since = clock_.now();
    idle.margin = std::max<Duration>(announced.roundTrip, leastMargin);
    idle.announced = announced.timeout;
    idle.lastRequest = announced.requestsLeft && *announced.requestsLeft <= 0;
}

void IdleConnections::sweep() {
    const auto now = clock_.now();
    // What every idle connection shows first: a close may be the service's limit, and one
    // still open may show that an earlier close was none.
    std::set<curl_socket_t> closedNow;
    for (const auto& [socket, idle] : idle_) {
        if (finishedWith(socket)) {
            closedNow.insert(socket);
            closed(idle, now);
        } else if (auto service = services_.find(idle.origin); service != services_.end()) {
            service->second.kept(now - idle.since - idle.margin);
        }
    }
    for (auto it = idle_.begin(); it != idle_.end();) {
        if (!closedNow.contains(it->first) && !it->second.lastRequest &&
            now < reuseUntil(it->second)) {
            ++it;
            continue;
        }
        trace("url session: an idle connection the service is done with is not reused");
        shut(it->first);
        it = idle_.erase(it);
    }
}

std::vector<curl_waitfd>& IdleConnections::watched() {
    watched_.clear();
    for (const auto& [socket, idle] : idle_)
        watched_.push_back(curl_waitfd{socket, CURL_WAIT_POLLIN, 0});
    return watched_;
}

void IdleConnections::Service::kept(Duration idle) {
    if (idle <= keptAtLeast) return;
    keptAtLeast = idle;
    closes.erase(closes.begin(), closes.upper_bound(keptAtLeast));
}

IdleConnections::Service* IdleConnections::serviceFor(const std::string& origin) {
    if (origin.empty()) return nullptr;
    auto known = services_.find(origin);
    if (known == services_.end()) {
        if (services_.size() >= kServices)
            services_.erase(std::min_element(
                services_.begin(), services_.end(),
                [](const auto& a, const auto& b) { return a.second.used < b.second.used; }));
        known = services_.emplace(origin, Service{}).first;
    }
    known->second.used = ++uses_;
    return &known->second;
}

// Takes what a close may show: the service's limit, or nothing when it is surely an event (see
// the class's comment).
void IdleConnections::closed(const Idle& idle, TimePoint now) {
    Service* service = serviceFor(idle.origin);
    if (!service) return;
    const Duration kept = now - idle.since;
    if ((idle.announced && kept < *idle.announced) || kept <= service->keptAtLeast) return;
    service->closes.insert(kept);
    if (service->closes.size() > kCloses) service->closes.erase(std::prev(service->closes.end()));
}

// The moment the connection is no longer reused: a margin before the shortest limit known.
TimePoint IdleConnections::reuseUntil(const Idle& idle) const {
    std::optional<Duration> limit = idle.announced;
    if (auto service = services_.find(idle.origin); service != services_.end())
        if (!service->second.closes.empty()) keepShortest(limit, *service->second.closes.begin());
    return limit ? idle.since + *limit - idle.margin : TimePoint::max();
}

bool IdleConnections::finishedWith(curl_socket_t socket) {
    pollfd watched{socket, POLLIN | POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) != 0;  // ready (or the poll failed): not to be trusted
}

// libcurl checks a cached connection before it reuses it by peeking at the socket, which
// sees any byte still waiting as life. The socket is shut both ways and all that waits is
// read away, so the peek finds its end. Once shut, nothing more is queued (a byte that
// still arrives resets the connection), so the reads end within the receive buffer.
void IdleConnections::shut(curl_socket_t socket) {
    ::shutdown(socket, SHUT_RDWR);
    char discarded[16 * 1024];
    int buffer = 0;
    socklen_t size = sizeof buffer;
    if (::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &buffer, &size) != 0) buffer = 0;
    const int most = buffer / static_cast<int>(sizeof discarded) + 2;
    for (int i = 0; i < most; ++i)
        if (::recv(socket, discarded, sizeof discarded, MSG_DONTWAIT) <= 0) break;
}

}  // namespace platform
