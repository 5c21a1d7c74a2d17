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

// The services whose limit is remembered; the one learned longest ago goes first.
constexpr std::size_t kLearnedServices = 32;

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

void IdleConnections::claim(const std::string& connection) {
    claimed_.insert(connection);
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if (endsOf(it->first) == connection) {
            idle_.erase(it);
            return;
        }
    }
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
    const auto now = std::chrono::steady_clock::now();
    Idle idle{origin, now,
              std::max<std::chrono::steady_clock::duration>(announced.roundTrip, leastMargin),
              std::chrono::steady_clock::time_point::max()};
    if (announced.requestsLeft && *announced.requestsLeft <= 0) idle.reuseUntil = now;
    std::optional<std::chrono::steady_clock::duration> limit;
    if (announced.timeout) limit = *announced.timeout;
    if (auto seen = learned_.find(origin); seen != learned_.end())
        keepShortest(limit, seen->second.limit);
    if (limit) idle.reuseUntil = std::min(idle.reuseUntil, now + *limit - idle.margin);
    idle_[*socket] = idle;
}

void IdleConnections::sweep() {
    const auto now = std::chrono::steady_clock::now();
    // The closes first: how long the service kept a connection counts at once for the other
    // connections to it.
    for (auto& [socket, idle] : idle_) {
        if (!finishedWith(socket)) continue;
        idle.reuseUntil = std::chrono::steady_clock::time_point::min();
        learn(idle.origin, now - idle.since);
    }
    for (auto it = idle_.begin(); it != idle_.end();) {
        if (now < it->second.reuseUntil) {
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

// The shortest time seen holds: a service that closes one connection earlier than another
// may do so again.
void IdleConnections::learn(const std::string& origin, std::chrono::steady_clock::duration limit) {
    if (origin.empty()) return;
    if (auto known = learned_.find(origin); known != learned_.end()) {
        limit = std::min(known->second.limit, limit);
        learned_.erase(known);
    } else if (learned_.size() >= kLearnedServices) {
        learned_.erase(std::min_element(learned_.begin(), learned_.end(), [](auto& a, auto& b) {
            return a.second.order < b.second.order;
        }));
    }
    learned_.emplace(origin, Learned{limit, ++learnedCount_});
    for (auto& [socket, idle] : idle_)
        if (idle.origin == origin)
            idle.reuseUntil = std::min(idle.reuseUntil, idle.since + limit - idle.margin);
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
