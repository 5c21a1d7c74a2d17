#include "tests/support/ServiceDouble.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <httplib.h>

namespace support {

namespace {

constexpr const char* kEndpoint = "/api/index.php";
constexpr std::size_t kServerThreads = 64;

// httplib adds the connection's addresses to the request headers; they were not sent.
bool isConnectionPseudoHeader(const std::string& name) {
    return name == "remote_addr" || name == "remote_port" || name == "local_addr" ||
           name == "local_port";
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The socket of the connection between the two ports. The connection belongs to the calling
// handler's thread, so the descriptor stays open while the handler runs.
int findConnection(int localPort, int remotePort) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) !=
                0 ||
            portOf(local) != localPort)
            continue;
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
            portOf(peer) != remotePort)
            continue;
        found = static_cast<int>(fd);
        break;
    }
    closedir(dir);
    return found;
}

std::string contentTypeForFile(const std::filesystem::path& file) {
    // Plain constants: the double's threads may still serve a file while the process exits.
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".txt", "text/plain"},
        {".html", "text/html"},
        {".pdf", "application/pdf"},
        {".apk", "application/vnd.android.package-archive"},
    };
    const std::string extension = lowerCase(file.extension().string());
    for (const auto& [ending, type] : types)
        if (ending == extension) return std::string(type);
    return "application/octet-stream";
}

// The file below the folder that a request path names; nothing for paths that leave it.
std::optional<std::filesystem::path> fileBelow(const std::filesystem::path& folder,
                                               const std::string& requestPath) {
    std::filesystem::path relative = std::filesystem::path(requestPath).relative_path();
    if (relative.empty()) return std::nullopt;
    for (const auto& part : relative)
        if (part == "..") return std::nullopt;
    std::error_code error;
    auto root = std::filesystem::canonical(folder, error);
    if (error) return std::nullopt;
    auto target = std::filesystem::weakly_canonical(root / relative, error);
    if (error) return std::nullopt;
    // Also refuses symbolic links that point out of the folder.
    if (std::mismatch(root.begin(), root.end(), target.begin(), target.end()).first != root.end())
        return std::nullopt;
    if (!std::filesystem::is_regular_file(target, error)) return std::nullopt;
    return target;
}

std::optional<std::string> readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(content).str();
}

Reply notFound() {
    return Reply::raw("", 404);
}

[[noreturn]] void badScenario(const std::string& where, const std::string& what) {
    throw std::invalid_argument("scenario: " + where + ": " + what);
}

Reply replyFromScenario(const nlohmann::json& item, const std::string& where) {
    if (!item.is_object()) badScenario(where, "a reply is a JSON object");
    Reply reply;
    bool hasBody = false;
    for (const auto& [key, value] : item.items()) {
        if (key == "status") {
            if (!value.is_number_integer()) badScenario(where, "\"status\" is a whole number");
            auto status = value.get<std::int64_t>();
            if (status < 100 || status > 999) badScenario(where, "\"status\" is out of range");
            reply.status = static_cast<int>(status);
        } else if (key == "body") {
            if (hasBody) badScenario(where, "\"body\" and \"raw\" exclude each other");
            reply.body = value.dump();
            hasBody = true;
        } else if (key == "raw") {
            if (hasBody) badScenario(where, "\"body\" and \"raw\" exclude each other");
            if (!value.is_string()) badScenario(where, "\"raw\" is a string");
            reply.body = value.get<std::string>();
            hasBody = true;
        } else if (key == "delay_ms") {
            if (!value.is_number_integer() || value.get<std::int64_t>() < 0)
                badScenario(where, "\"delay_ms\" is a whole number of milliseconds");
            reply.delay = std::chrono::milliseconds(
                std::min<std::int64_t>(value.get<std::int64_t>(), ServiceDouble::maxDelay.count()));
        } else if (key == "drop") {
            if (!value.is_boolean()) badScenario(where, "\"drop\" is true or false");
            reply.dropConnection = value.get<bool>();
        } else if (key == "headers") {
            if (!value.is_object()) badScenario(where, "\"headers\" is an object of texts");
            for (const auto& [name, text] : value.items()) {
                if (!text.is_string()) badScenario(where, "\"headers\" is an object of texts");
                reply.headers.emplace_back(name, text.get<std::string>());
            }
        } else {
            badScenario(where, "unknown member \"" + key + "\"");
        }
    }
    return reply;
}

// The page a paged list's request asks for: its body's "page", the decimal text the client
// sends (or a whole number); 0 when it names none.
std::size_t pageAsked(const ReceivedRequest& request) {
    if (!request.json || !request.json->is_object()) return 0;
    auto page = request.json->find("page");
    if (page == request.json->end()) return 0;
    if (page->is_number_unsigned()) return page->get<std::size_t>();
    if (!page->is_string()) return 0;
    const auto& text = page->get_ref<const std::string&>();
    std::size_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return number;
}

}  // namespace

Reply Reply::json(const nlohmann::json& body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = body.dump();
    return reply;
}

Reply Reply::raw(std::string body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

Reply Reply::dropped() {
    Reply reply;
    reply.dropConnection = true;
    return reply;
}

Reply Reply::redirect(int status, const std::string& location) {
    Reply reply = raw("", status);
    reply.headers.emplace_back("Location", location);
    return reply;
}

Reply Reply::inPieces(std::size_t bytes, std::chrono::milliseconds pause) const {
    Reply reply = *this;
    reply.pieceBytes = bytes;
    reply.piecePause = pause;
    return reply;
}

bool readByTheClient(int connection, std::chrono::milliseconds limit) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    if (getsockname(connection, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
        return false;
    const int client = findConnection(portOf(peer), portOf(local));
    if (client < 0) return false;
    // The client's descriptor is not ours: it may close, and its number be taken again.
    auto stillTheClient = [&] { return findConnection(portOf(peer), portOf(local)) == client; };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Not yet acknowledged on our side, and not yet read on the client's.
        int unacknowledged = 0;
        int unread = 0;
        if (!stillTheClient() || ioctl(connection, SIOCOUTQ, &unacknowledged) != 0 ||
            ioctl(client, FIONREAD, &unread) != 0)
            return false;
        if (unacknowledged == 0 && unread == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Reply Reply::inPieces(std::size_t bytes, std::function<void(int connection)> beforeEach) const {
    Reply reply = *this;
    reply.pieceBytes = bytes;
    reply.beforeEachPiece = std::move(beforeEach);
    return reply;
}

// Named rather than anonymous: the double's own type holds it.
namespace service_double_parts {

// Replies scripted by a key (a req_type, or a file's path): one-shot ones first, in order,
// then the standing one, or for a paged list the reply to the page the request names.
struct Scripts {
    std::map<std::string, Reply> standing;
    std::map<std::string, std::deque<Reply>> oneShot;
    std::map<std::string, std::vector<Reply>> paged;  // the replies to page 1, 2, ...

    // `page` is the page the request names (0 for none).
    std::optional<Reply> take(const std::string& key, std::size_t page = 0) {
        if (auto queued = oneShot.find(key); queued != oneShot.end() && !queued->second.empty()) {
            Reply reply = std::move(queued->second.front());
            queued->second.pop_front();
            return reply;
        }
        if (auto pages = paged.find(key); pages != paged.end()) {
            // A page the scenario does not have is answered as an unscripted request.
            if (page < 1 || page > pages->second.size()) return std::nullopt;
            return pages->second[page - 1];
        }
        if (auto found = standing.find(key); found != standing.end()) return found->second;
        return std::nullopt;
    }
    void clear() {
        standing.clear();
        oneShot.clear();
        paged.clear();
    }
};

}  // namespace service_double_parts

using service_double_parts::Scripts;

struct ServiceDouble::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool tls = false;

    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<ReceivedRequest> received;
    Scripts endpointScripts;  // by req_type
    Scripts fileScripts;      // by path
    Reply otherwiseReply = notFound();
    std::optional<std::filesystem::path> files;
    std::function<void()> arrivalSignal;  // kept across reset()

    // Observers are called outside the lock, so that one holding a request holds no other
    // request and no case registering its own; reset() waits until no call is left running.
    using Observer = std::function<void(const ReceivedRequest&)>;
    std::mutex observersMutex;
    std::condition_variable observersDone;
    std::vector<std::shared_ptr<const Observer>> observers;
    int observerCallsRunning = 0;

    // Delays end early when the double stops.
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;

    // The connections that requests came in on, each with a duplicate of its socket of our
    // own: the server keeps an idle connection open for its keep-alive time and cannot be told
    // to end it, so stop() shuts them down itself. Duplicates are safe to use from any thread,
    // as they stay open until we close them; httplib shuts a connection down before closing
    // it, so a duplicate does not keep a finished connection alive.
    struct Connection {
        int localPort;
        int remotePort;
        int socket;
        int id;
    };
    struct TrackedConnection {
        int socket = -1;  // our duplicate, -1 when the connection was not found
        int id = 0;
    };
    std::mutex connectionsMutex;
    std::vector<Connection> connections;
    int lastConnectionId = 0;
    bool connectionsClosed = false;

    explicit Impl(const ServiceDoubleOptions& options);
    ~Impl();

    void start(int requestedPort);
    void stop();
    void handle(const httplib::Request& request, httplib::Response& response);
    Reply endpointReplyLocked(const ReceivedRequest& request);
    void serveFile(const httplib::Request& request, httplib::Response& response);
    void answer(const Reply& reply, int connection, const std::string& contentType,
                httplib::Response& response);
    void wait(std::chrono::milliseconds delay);
    TrackedConnection trackConnection(const httplib::Request& request);
    void closeConnections();
    std::size_t countLocked(const std::string& reqType) const;
    std::size_t countPathLocked(const std::string& path) const;
};

ServiceDouble::Impl::Impl(const ServiceDoubleOptions& options) {
    if (options.certificate) {
        tls = true;
        server = std::make_unique<httplib::SSLServer>(options.certificate->certFile.c_str(),
                                                      options.certificate->keyFile.c_str());
    } else {
        server = std::make_unique<httplib::Server>();
    }
    if (!server->is_valid())
        throw std::runtime_error("service double: cannot use the certificate " +
                                 options.certificate->certFile.string());

    // A double started again on the port of one just stopped must not be refused for the old
    // connections still waiting out their close; but it must be refused while another server
    // listens there, which SO_REUSEPORT (httplib's choice) would allow.
    // Replies go out at once: the library writes headers and body apart, and a kept-alive
    // connection would otherwise hold the body back for the client's delayed acknowledgement.
    server->set_socket_options([](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    // Kept-alive connections serve many requests, as the service's do. Each open connection
    // holds one of the server's threads until it ends, also while it waits idle in the
    // client's cache (which keeps up to 16, beside those in use): threads for many of them,
    // so that a client's new connection is never left waiting for a free one.
    server->set_keep_alive_max_count(1000);
    server->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    server->Post(".*", handler);
    server->Get(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);
    start(options.port);
}

ServiceDouble::Impl::~Impl() {
    stop();
}

void ServiceDouble::Impl::start(int requestedPort) {
    if (requestedPort == 0) {
        port = server->bind_to_any_port("127.0.0.1");
        if (port <= 0) throw std::runtime_error("service double: cannot bind 127.0.0.1");
    } else {
        if (!server->bind_to_port("127.0.0.1", requestedPort))
            throw std::runtime_error("service double: cannot bind 127.0.0.1:" +
                                     std::to_string(requestedPort));
        port = requestedPort;
    }

    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread = std::thread([this, ended] {
        // A client that goes away must not kill the process: writes then fail with EPIPE.
        // The server's worker threads are started from here and inherit this mask.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        server->listen_after_bind();
        ended->store(true);
    });
    // stop() only takes effect once the server runs, so wait for that (or for its failure).
    while (!server->is_running() && !ended->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server->is_running()) {
        thread.join();
        throw std::runtime_error("service double: the server did not start");
    }
}

void ServiceDouble::Impl::stop() {
    {
        std::lock_guard lock(stopMutex);
        stopping = true;
    }
    stopSignal.notify_all();
    if (thread.joinable()) {
        server->stop();
        closeConnections();
        thread.join();
    }
}

ServiceDouble::Impl::TrackedConnection ServiceDouble::Impl::trackConnection(
    const httplib::Request& request) {
    std::lock_guard lock(connectionsMutex);
    // Forget the connections that have ended.
    for (auto it = connections.begin(); it != connections.end();) {
        pollfd state{it->socket, POLLRDHUP, 0};
        bool ended = ::poll(&state, 1, 0) > 0 &&
                     (state.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
        if (ended) {
            ::close(it->socket);
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& connection : connections)
        if (connection.localPort == request.local_port &&
            connection.remotePort == request.remote_port)
            return {connection.socket, connection.id};
    if (connectionsClosed) return {};
    int socket = findConnection(request.local_port, request.remote_port);
    if (socket < 0) return {};
    int copy = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return {};
    connections.push_back({request.local_port, request.remote_port, copy, ++lastConnectionId});
    return {copy, lastConnectionId};
}

void ServiceDouble::Impl::closeConnections() {
    std::lock_guard lock(connectionsMutex);
    connectionsClosed = true;
    for (const auto& connection : connections) {
        ::shutdown(connection.socket, SHUT_RDWR);
        ::close(connection.socket);
    }
    connections.clear();
}

void ServiceDouble::Impl::wait(std::chrono::milliseconds delay) {
    if (delay <= std::chrono::milliseconds::zero()) return;
    std::unique_lock lock(stopMutex);
    stopSignal.wait_for(lock, std::min(delay, maxDelay), [this] { return stopping; });
}

std::size_t ServiceDouble::Impl::countLocked(const std::string& reqType) const {
    return static_cast<std::size_t>(
        std::count_if(received.begin(), received.end(),
                      [&](const ReceivedRequest& r) { return r.reqType == reqType; }));
}

std::size_t ServiceDouble::Impl::countPathLocked(const std::string& path) const {
    return static_cast<std::size_t>(
        std::count_if(received.begin(), received.end(),
                      [&](const ReceivedRequest& r) { return r.path == path; }));
}

Reply ServiceDouble::Impl::endpointReplyLocked(const ReceivedRequest& request) {
    return endpointScripts.take(request.reqType, pageAsked(request)).value_or(otherwiseReply);
}

void ServiceDouble::Impl::serveFile(const httplib::Request& request, httplib::Response& response) {
    std::optional<std::filesystem::path> folder;
    {
        std::lock_guard lock(mutex);
        folder = files;
    }
    std::optional<std::string> content;
    std::optional<std::filesystem::path> file;
    if (folder) file = fileBelow(*folder, request.path);
    if (file) content = readWhole(*file);
    if (!content) {
        response.status = 404;
        return;
    }
    response.status = 200;
    response.set_content(*content, contentTypeForFile(*file));
}

void ServiceDouble::Impl::handle(const httplib::Request& request, httplib::Response& response) {
    const TrackedConnection connection = trackConnection(request);
    ReceivedRequest record;
    record.method = request.method;
    record.path = request.path;
    record.target = request.target;
    record.connection = connection.id;
    for (const auto& [name, value] : request.headers) {
        auto lower = lowerCase(name);
        if (!isConnectionPseudoHeader(lower)) record.headers.emplace(std::move(lower), value);
    }
    record.body = request.body;
    if (!request.body.empty()) {
        auto parsed = nlohmann::json::parse(request.body, nullptr, false);
        if (!parsed.is_discarded()) record.json = std::move(parsed);
    }
    const bool toEndpoint = request.method == "POST" && request.path == kEndpoint;
    if (toEndpoint && record.json && record.json->is_object()) {
        auto type = record.json->find("req_type");
        if (type != record.json->end() && type->is_string())
            record.reqType = type->get<std::string>();
    }

    // The reply is chosen as the request is recorded, so that scripted replies go to requests
    // in the order they arrived, whichever of them is answered first.
    const bool toFiles = !toEndpoint && (request.method == "GET" || request.method == "HEAD");
    std::optional<Reply> endpointChoice, fileChoice;
    std::function<void()> signal;
    {
        std::lock_guard lock(mutex);
        received.push_back(record);
        if (toEndpoint) endpointChoice = endpointReplyLocked(record);
        if (toFiles) fileChoice = fileScripts.take(request.path);
        signal = arrivalSignal;
    }
    arrived.notify_all();
    // Before the observers, one of which may hold an earlier request for a while.
    if (signal) signal();
    {
        std::vector<std::shared_ptr<const Observer>> current;
        {
            std::lock_guard lock(observersMutex);
            current = observers;
            ++observerCallsRunning;
        }
        for (const auto& observer : current) (*observer)(record);
        {
            std::lock_guard lock(observersMutex);
            --observerCallsRunning;
        }
        observersDone.notify_all();
    }

    if (endpointChoice) {
        const bool isJson = nlohmann::json::accept(endpointChoice->body);
        answer(*endpointChoice, connection.socket, isJson ? "application/json" : "text/plain",
               response);
        return;
    }
    if (!toFiles) {
        response.status = 404;
        return;
    }
    if (fileChoice)
        answer(*fileChoice, connection.socket, contentTypeForFile(request.path), response);
    else
        serveFile(request, response);
}

void ServiceDouble::Impl::answer(const Reply& reply, int connection, const std::string& contentType,
                                 httplib::Response& response) {
    if (reply.beforeAnswer) reply.beforeAnswer();
    wait(reply.delay);
    if (reply.dropConnection) {
        // Closing both directions before httplib writes anything: the client sees the
        // connection end without any HTTP answer; httplib's own write then fails quietly.
        if (connection >= 0 && ::shutdown(connection, SHUT_RDWR) == 0) return;
        std::fprintf(stderr, "service double: could not drop the connection\n");
        response.status = 500;
        return;
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (reply.body.empty()) return;
    if (reply.pieceBytes == 0) {
        response.set_content(reply.body, contentType);
        return;
    }
    response.set_content_provider(
        reply.body.size(), contentType,
        [this, body = reply.body, bytes = reply.pieceBytes, pause = reply.piecePause,
         beforeEach = reply.beforeEachPiece,
         connection](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset > 0 && beforeEach)
                beforeEach(connection);
            else if (offset > 0)
                wait(pause);
            return sink.write(body.data() + offset, std::min(bytes, body.size() - offset));
        });
}

ServiceDouble::ServiceDouble() : ServiceDouble(ServiceDoubleOptions{}) {}

ServiceDouble::ServiceDouble(int port) : ServiceDouble(ServiceDoubleOptions{port, std::nullopt}) {}

ServiceDouble::ServiceDouble(const TestCertificate& certificate)
    : ServiceDouble(ServiceDoubleOptions{0, certificate}) {}

ServiceDouble::ServiceDouble(const ServiceDoubleOptions& options)
    : impl_(std::make_unique<Impl>(options)) {}

ServiceDouble::~ServiceDouble() = default;

int ServiceDouble::port() const {
    return impl_->port;
}

std::string ServiceDouble::baseUrl() const {
    return std::string(impl_->tls ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(impl_->port);
}

std::string ServiceDouble::endpointUrl() const {
    return baseUrl() + kEndpoint;
}

void ServiceDouble::on(const std::string& reqType, Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->endpointScripts.paged.erase(reqType);
    impl_->endpointScripts.standing[reqType] = std::move(reply);
}

void ServiceDouble::then(const std::string& reqType, Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->endpointScripts.oneShot[reqType].push_back(std::move(reply));
}

void ServiceDouble::onFile(const std::string& path, Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->fileScripts.standing[path] = std::move(reply);
}

void ServiceDouble::thenFile(const std::string& path, Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->fileScripts.oneShot[path].push_back(std::move(reply));
}

void ServiceDouble::otherwise(Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->otherwiseReply = std::move(reply);
}

void ServiceDouble::loadScenario(const nlohmann::json& scenario) {
    if (!scenario.is_object()) badScenario("top level", "a JSON object of replies by req_type");
    struct Script {
        std::deque<Reply> oneShot;
        Reply standing;
        std::vector<Reply> pages;
    };
    std::map<std::string, Script> scripts;
    for (const auto& [reqType, value] : scenario.items()) {
        Script script;
        if (value.is_object() && value.contains("pages")) {
            const auto& pages = value["pages"];
            if (value.size() != 1 || !pages.is_array() || pages.empty())
                badScenario(reqType, "\"pages\" is a list of replies, alone");
            for (std::size_t i = 0; i < pages.size(); ++i)
                script.pages.push_back(
                    replyFromScenario(pages[i], reqType + " page " + std::to_string(i + 1)));
        } else if (value.is_array()) {
            if (value.empty()) badScenario(reqType, "an empty list of replies");
            for (std::size_t i = 0; i < value.size(); ++i) {
                auto reply = replyFromScenario(value[i], reqType + "[" + std::to_string(i) + "]");
                if (i + 1 < value.size())
                    script.oneShot.push_back(std::move(reply));
                else
                    script.standing = std::move(reply);
            }
        } else {
            script.standing = replyFromScenario(value, reqType);
        }
        scripts.emplace(reqType, std::move(script));
    }
    std::lock_guard lock(impl_->mutex);
    for (auto& [reqType, script] : scripts) {
        impl_->endpointScripts.oneShot[reqType] = std::move(script.oneShot);
        if (script.pages.empty()) {
            impl_->endpointScripts.paged.erase(reqType);
            impl_->endpointScripts.standing[reqType] = std::move(script.standing);
        } else {
            impl_->endpointScripts.standing.erase(reqType);
            impl_->endpointScripts.paged[reqType] = std::move(script.pages);
        }
    }
}

std::vector<ReceivedRequest> ServiceDouble::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::vector<ReceivedRequest> ServiceDouble::requests(const std::string& reqType) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<ReceivedRequest> matching;
    for (const auto& request : impl_->received)
        if (request.reqType == reqType) matching.push_back(request);
    return matching;
}

std::size_t ServiceDouble::count(const std::string& reqType) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->countLocked(reqType);
}

std::size_t ServiceDouble::countPath(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->countPathLocked(path);
}

std::size_t ServiceDouble::connections() const {
    std::lock_guard lock(impl_->mutex);
    std::set<int> seen;
    for (const auto& request : impl_->received)
        if (request.connection != 0) seen.insert(request.connection);
    return seen.size();
}

bool ServiceDouble::waitFor(const std::string& reqType, std::size_t n,
                            std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->arrived.wait_for(lock, limit, [&] { return impl_->countLocked(reqType) >= n; });
}

bool ServiceDouble::waitForPath(const std::string& path, std::size_t n,
                                std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->arrived.wait_for(lock, limit, [&] { return impl_->countPathLocked(path) >= n; });
}

void ServiceDouble::reset() {
    {
        std::unique_lock lock(impl_->observersMutex);
        impl_->observers.clear();
        impl_->observersDone.wait(lock, [&] { return impl_->observerCallsRunning == 0; });
    }
    std::lock_guard lock(impl_->mutex);
    impl_->received.clear();
    impl_->endpointScripts.clear();
    impl_->fileScripts.clear();
    impl_->otherwiseReply = notFound();
    impl_->files.reset();
}

void ServiceDouble::onRequest(std::function<void(const ReceivedRequest&)> observer) {
    auto shared = std::make_shared<const Impl::Observer>(std::move(observer));
    std::lock_guard lock(impl_->observersMutex);
    impl_->observers.push_back(std::move(shared));
}

void ServiceDouble::onArrival(std::function<void()> signal) {
    std::lock_guard lock(impl_->mutex);
    impl_->arrivalSignal = std::move(signal);
}

void ServiceDouble::serveFiles(const std::filesystem::path& folder) {
    std::lock_guard lock(impl_->mutex);
    impl_->files = folder;
}

}  // namespace support
