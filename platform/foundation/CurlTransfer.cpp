#include "platform/foundation/CurlTransfer.h"

#include <algorithm>
#include <charconv>

#include "platform/foundation/ExtraCertificates.h"
#include "platform/foundation/HttpText.h"
#include "platform/foundation/IdleConnections.h"

namespace platform {

namespace {

constexpr long kMaxRedirects = 16;
// Enough for the exchanges of a screen that reads several pictures side by side.
constexpr std::size_t kKeptHandles = 8;

bool hasHeader(const UrlRequest& request, const std::string& name) {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const auto& header) { return lowerCase(header.first) == name; });
}

// A name or value that could end the header line early would let a caller smuggle headers.
bool isSafeHeader(const std::string& name, const std::string& value) {
    const bool nameOk = !name.empty() && name.find_first_of(":\r\n \t") == std::string::npos;
    return nameOk && value.find_first_of("\r\n") == std::string::npos;
}

bool carriesBody(const UrlRequest& request) {
    return request.method == "POST" || !request.body.empty();
}

bool isHttpsAddress(const std::string& url) {
    return lowerCase(url.substr(0, 8)) == "https://";
}

// "scheme://host:port" of the request about to go out: the service whose connections these
// are (a name with several addresses is one service).
std::string originOf(CURL* easy) {
    char* url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) return {};
    CURLU* parts = curl_url();
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    std::string origin;
    if (parts && curl_url_set(parts, CURLUPART_URL, url, 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        origin = std::string(scheme) + "://" + host + ":" + port;
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parts);
    return origin;
}

}  // namespace

CURL* CurlHandles::take() {
    {
        std::lock_guard lock(mutex_);
        if (!kept_.empty()) {
            CURL* easy = kept_.back();
            kept_.pop_back();
            return easy;
        }
    }
    return curl_easy_init();
}

void CurlHandles::giveBack(CURL* easy) {
    if (!easy) return;
    curl_easy_reset(easy);
    {
        std::lock_guard lock(mutex_);
        if (kept_.size() < kKeptHandles) {
            kept_.push_back(easy);
            return;
        }
    }
    curl_easy_cleanup(easy);
}

void CurlHandles::clear() {
    std::vector<CURL*> kept;
    {
        std::lock_guard lock(mutex_);
        kept.swap(kept_);
    }
    for (CURL* easy : kept) curl_easy_cleanup(easy);
}

CurlTransfer::CurlTransfer(UrlRequest request, Rules rules)
    : request_(std::move(request)),
      rules_(rules),
      easy_(rules.handles ? rules.handles->take() : curl_easy_init()),
      lastMovement_(rules.clock->now()) {
    if (!easy_) {
        setupError_ = "cannot create a transfer";
        return;
    }
    setUp();
}

CurlTransfer::~CurlTransfer() {
    if (rules_.handles)
        rules_.handles->giveBack(easy_);
    else if (easy_)
        curl_easy_cleanup(easy_);
    curl_slist_free_all(headerList_);
}

template <class Value>
void CurlTransfer::option(CURLoption name, Value value) {
    if (!setupError_.empty()) return;
    if (CURLcode code = curl_easy_setopt(easy_, name, value); code != CURLE_OK)
        setupError_ = curl_easy_strerror(code);
}

void CurlTransfer::setUp() {
    option(CURLOPT_URL, request_.url.c_str());
    option(CURLOPT_NOSIGNAL, 1L);
    option(CURLOPT_PRIVATE, static_cast<void*>(this));
    option(CURLOPT_ERRORBUFFER, errorText_);
    option(CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    option(CURLOPT_WRITEDATA, static_cast<void*>(this));
    option(CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    option(CURLOPT_HEADERDATA, static_cast<void*>(this));
    option(CURLOPT_TCP_KEEPALIVE, 1L);
    if (rules_.connections) {
        option(CURLOPT_OPENSOCKETFUNCTION, &IdleConnections::openSocket);
        option(CURLOPT_OPENSOCKETDATA, static_cast<void*>(rules_.connections));
        option(CURLOPT_CLOSESOCKETFUNCTION, &IdleConnections::closeSocket);
        option(CURLOPT_CLOSESOCKETDATA, static_cast<void*>(rules_.connections));
    }
    // HTTP/1.1 only. Over HTTP/2 a server refuses the streams it did not take (REFUSED_STREAM,
    // or opened above a GOAWAY's last stream), and libcurl 7.88 starts such a request again
    // through the same path as one whose reused connection died after it went out: no
    // information, callback or code tells the two apart, so the first could only be refused
    // with the second, and the member's action would end with no answer.
    option(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Ending a session never waits for a name lookup still running.
    option(CURLOPT_QUICK_EXIT, 1L);
    setUpMethod();
    setUpHeaders();
    setUpSecurity();
    setUpLimits();
}

void CurlTransfer::setUpMethod() {
    const std::string& method = request_.method;
    if (method == "GET") {
        option(CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        option(CURLOPT_NOBODY, 1L);
    } else if (method != "POST") {
        option(CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (carriesBody(request_)) {
        option(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        option(CURLOPT_POSTFIELDS, request_.body.data());
    }
    // Redirects as HTTP has them: 301, 302 and 303 turn a POST into a GET without its body;
    // 307 and 308 would send the same method and body again, which beforeRequest refuses.
    option(CURLOPT_FOLLOWLOCATION, 1L);
    option(CURLOPT_MAXREDIRS, kMaxRedirects);
    option(CURLOPT_POSTREDIR, 0L);
}

void CurlTransfer::setUpHeaders() {
    std::vector<std::string> lines;
    for (const auto& [name, value] : request_.headers) {
        if (!isSafeHeader(name, value)) {
            setupError_ = "header not allowed: " + name;
            return;
        }
        // "Name;" is libcurl's way to send a header with an empty value.
        lines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    // Apache announces how long it keeps an idle connection ("Keep-Alive: timeout=5, max=100")
    // only to a request that asks to be kept alive, as browsers' requests do; the idle
    // connections need that limit to leave a connection before the service closes it.
    if (!hasHeader(request_, "connection")) lines.push_back("Connection: keep-alive");
    // An empty value removes what libcurl would otherwise add on its own.
    if (!hasHeader(request_, "accept")) lines.push_back("Accept:");
    if (!hasHeader(request_, "expect")) lines.push_back("Expect:");
    if (carriesBody(request_) && !hasHeader(request_, "content-type"))
        lines.push_back("Content-Type:");
    for (const auto& line : lines) {
        curl_slist* grown = curl_slist_append(headerList_, line.c_str());
        if (!grown) {
            setupError_ = "out of memory for headers";
            return;
        }
        headerList_ = grown;
    }
    option(CURLOPT_HTTPHEADER, headerList_);
}

void CurlTransfer::setUpSecurity() {
    option(CURLOPT_PROTOCOLS_STR, "http,https");
    // What was asked over TLS is never sent again in clear: an https exchange follows https
    // redirects only, and the check before each request also catches a chain that went
    // from http to https and back.
    option(CURLOPT_REDIR_PROTOCOLS_STR, isHttpsAddress(request_.url) ? "https" : "http,https");
    option(CURLOPT_PREREQFUNCTION, &CurlTransfer::beforeRequest);
    option(CURLOPT_PREREQDATA, static_cast<void*>(this));
    option(CURLOPT_SSL_VERIFYPEER, 1L);
    option(CURLOPT_SSL_VERIFYHOST, 2L);
    if (setupError_.empty())
        if (CURLcode code = trustAuthorities(easy_, rules_.extraCertificates); code != CURLE_OK)
            setupError_ = curl_easy_strerror(code);
}

void CurlTransfer::setUpLimits() {
    // An idle limit, not a total one: connecting may take that long, and so may any pause
    // between two bytes; a reply that keeps arriving completes however long it takes.
    idleLimit_ = request_.timeout.value_or(rules_.idleLimit);
    if (idleLimit_ > std::chrono::milliseconds::zero()) {
        option(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(idleLimit_.count()));
        option(CURLOPT_NOPROGRESS, 0L);
        option(CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
        option(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    }
    // Refuses early when the announced length is already too large; onBody catches the rest.
    option(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(rules_.maxBodyBytes));
}

std::size_t CurlTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    if (transfer->body_.size() + length > transfer->rules_.maxBodyBytes) {
        transfer->tooLarge_ = true;
        return 0;  // anything short of `length` aborts the transfer
    }
    transfer->body_.append(data, length);
    return length;
}

int CurlTransfer::onProgress(void* self, curl_off_t, curl_off_t received, curl_off_t,
                             curl_off_t sent) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const auto now = transfer->rules_.clock->now();
    const curl_off_t moved = received + sent;
    if (moved != transfer->bytesMoved_) {
        transfer->bytesMoved_ = moved;
        transfer->lastMovement_ = now;
        return 0;
    }
    if (now - transfer->lastMovement_ < transfer->idleLimit_) return 0;
    transfer->idle_ = true;
    return 1;  // anything but 0 ends the exchange
}

int CurlTransfer::beforeRequest(void* self, char* remoteIp, char* localIp, int remotePort,
                                int localPort) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (IdleConnections* connections = transfer->rules_.connections) {
        std::string connection = IdleConnections::ends(localIp, localPort, remoteIp, remotePort);
        if (connection != transfer->connection_) {
            // A redirect moves on: the connection of the answer before stays idle in the cache.
            transfer->leaveConnection();
            transfer->connection_ = std::move(connection);
            transfer->idleBefore_ = connections->claim(transfer->connection_);
        }
        transfer->origin_ = originOf(transfer->easy_);
    }
    transfer->requestSent_ = std::chrono::steady_clock::now();
    transfer->answered_ = false;
    // Called before each request goes out. Each redirect followed starts one request; a
    // second start without a redirect is libcurl sending the same request again because the
    // reused connection died before any byte of the answer: the service may have carried out
    // the first. A GET, or a request that changes nothing there, goes once more.
    long redirects = 0;
    curl_easy_getinfo(transfer->easy_, CURLINFO_REDIRECT_COUNT, &redirects);
    const bool body = carriesBody(transfer->request_) && !transfer->bodyDropped_;
    const bool get = transfer->request_.method == "GET" || transfer->bodyDropped_;
    const bool repeatable = transfer->request_.idempotent || (get && !body);
    if (transfer->requestsStarted_ > redirects) {
        if (!repeatable || transfer->triedAgain_) {
            transfer->resendRefused_ = true;
            return CURL_PREREQFUNC_ABORT;
        }
        transfer->triedAgain_ = true;
    } else if (redirects > 0 && body) {
        if (!transfer->redirectDropsBody()) {
            transfer->bodyRedirectRefused_ = true;
            return CURL_PREREQFUNC_ABORT;
        }
        transfer->bodyDropped_ = true;  // a GET from here on, whatever redirects follow
    }
    transfer->requestsStarted_ = redirects + 1;
    const char* scheme = nullptr;
    curl_easy_getinfo(transfer->easy_, CURLINFO_SCHEME, &scheme);
    const bool secure = scheme && lowerCase(scheme) == "https";
    if (secure) transfer->wentSecure_ = true;
    if (!secure && transfer->wentSecure_) {
        transfer->downgraded_ = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// 301, 302 and 303 turn a POST into a GET without its body; every other redirect of a request
// with a body would send it again.
bool CurlTransfer::redirectDropsBody() const {
    return request_.method == "POST" && lastStatus_ >= 301 && lastStatus_ <= 303;
}

std::size_t CurlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t length = size * count;
    static_cast<CurlTransfer*>(self)->headerLine(std::string(data, length));
    return length;
}

void CurlTransfer::headerLine(std::string line) {
    // Each response (an interim one, or one that redirects) starts afresh: only the final
    // response's headers and body are reported.
    if (line.rfind("HTTP/", 0) == 0) {
        headers_.clear();
        body_.clear();
        if (!answered_) {
            roundTrip_ = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - requestSent_);
            answered_ = true;
        }
        const auto space = line.find(' ');
        lastStatus_ = 0;
        if (space != std::string::npos)
            std::from_chars(line.data() + space + 1, line.data() + line.size(), lastStatus_);
        return;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) return;
    auto name = lowerCase(trimmed(line.substr(0, colon)));
    auto value = trimmed(line.substr(colon + 1));
    if (name == "content-length") reserveBody(value);
    headers_.emplace(std::move(name), std::move(value));
}

// The announced length is taken once, never beyond the ceiling (a larger body is refused
// anyway), so the body is not grown piece by piece.
void CurlTransfer::reserveBody(const std::string& announced) {
    std::size_t length = 0;
    const char* end = announced.data() + announced.size();
    auto [stop, error] = std::from_chars(announced.data(), end, length);
    if (error != std::errc() || stop != end) return;
    body_.reserve(std::min(length, rules_.maxBodyBytes));
}

TimePoint CurlTransfer::idleDeadline() const {
    if (idleLimit_ <= std::chrono::milliseconds::zero()) return TimePoint::max();
    return lastMovement_ + idleLimit_;
}

UrlResult CurlTransfer::setupFailure() const {
    UrlResult result;
    result.error = setupError_;
    return result;
}

// The connection goes back to libcurl's cache (unless libcurl closed it) and waits there among
// the session's idle connections, with what the service announced for it (several
// Keep-Alive headers count as one list).
void CurlTransfer::leaveConnection() {
    IdleConnections* connections = rules_.connections;
    if (!connections || connection_.empty()) return;
    connections->release(connection_);
    // Only after an answer: a connection that gave none is not one to keep.
    if (answered_) {
        std::string keepAlive;
        const auto [first, last] = headers_.equal_range("keep-alive");
        for (auto it = first; it != last; ++it)
            keepAlive += (keepAlive.empty() ? "" : ", ") + it->second;
        IdleConnections::Announced announced = IdleConnections::parseKeepAlive(keepAlive);
        announced.roundTrip = roundTrip_;
        announced.idleBefore = idleBefore_;
        connections->park(connection_, origin_, announced);
    }
    connection_.clear();
}

UrlResult CurlTransfer::finish(CURLcode code) {
    leaveConnection();
    UrlResult result;
    long connects = 0;
    curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &connects);
    result.newConnections = connects;
    curl_easy_getinfo(easy_, CURLINFO_LOCAL_PORT, &result.localPort);
    if (code != CURLE_OK) {
        result.error = tooLarge_               ? "reply larger than the ceiling"
                       : idle_                 ? "nothing moved for the idle limit"
                       : downgraded_           ? "redirect from https to http refused"
                       : resendRefused_        ? "connection lost after the request was sent"
                       : bodyRedirectRefused_  ? "redirect that would send the body again refused"
                       : errorText_[0] != '\0' ? errorText_
                                               : curl_easy_strerror(code);
        return result;
    }
    HttpResponse response;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response.statusCode);
    char* finalUrl = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl)
        response.url = finalUrl;
    response.headers = std::move(headers_);
    result.response = std::move(response);
    result.body = std::move(body_);
    return result;
}

}  // namespace platform
