#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/Queue.h"

namespace platform {

struct UrlRequest {
    std::string url;
    std::string method = "GET";
    // Our own headers only; the session adds nothing of its own but Host, Content-Length and
    // "Connection: keep-alive" (unless the request sets Connection itself).
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The idle limit: no byte sent or received for this long (connecting included) ends the
    // exchange with no response. Unset: the session's.
    std::optional<std::chrono::milliseconds> timeout;
    // Carrying the request out twice does no harm at the service, as with a GET (the caller
    // judges: a POST that only reads): when the kept-alive connection it went out on dies
    // before any byte of the answer, it is sent once more on a new connection.
    bool idempotent = false;
};

struct HttpResponse {
    long statusCode = 0;
    std::string url;                                  // the final address, after redirects
    std::multimap<std::string, std::string> headers;  // names in lower case
};

// What a finished exchange hands to its completion: no response at all (connection refused,
// dropped, idle for too long, refused certificate, a redirect from https to http, a body
// larger than the ceiling), or the final response with its body, which may be empty.
struct UrlResult {
    std::optional<HttpResponse> response;
    std::optional<std::string> body;
    // Diagnostics only; callers never branch on them.
    std::string error;
    long newConnections = 0;  // connections opened for this exchange (0: one was reused)
    long localPort = 0;       // our end of the connection last used
};

// One shared session over libcurl: one I/O thread drives every transfer through the multi
// interface (HTTP/1.1 connections and TLS sessions are kept and reused), and completions run
// one at a time on the session's serial queue, which has a thread of its own: a completion that
// works long, or waits for the main thread, holds up no transfer. Each call sends its request at
// most once. Whenever libcurl may pick a kept connection (for a new request, and for each
// redirect followed) the idle ones are checked first: one on which the service sent anything or
// hung up is not reused, nor one idle for longer than the service's limit less a round trip:
// the limit it announced (Keep-Alive), or the shortest its closes showed in this run (a reload's
// early close holds only until a connection is seen kept past it). What no client can see is
// left: a close still on its way as the request goes out, and the first close of a service
// that announces nothing. Nothing is sent again on the session's own, but a GET or an idempotent
// request whose reused connection died before any byte of the answer, sent once more on a new one.
// A redirect that would send a body again (307, 308) ends the exchange with no response. With
// nothing in flight both threads sleep, waking only when a service closes an idle connection.
class UrlSession {
  public:
    struct Config {
        // An extra certificate authority trusted beside the system's.
        std::string extraCaFile;
        // Replies larger than this are treated as no usable answer.
        std::size_t maxBodyBytes = 16 * 1024 * 1024;
        // The idle limit of a request that sets none.
        std::chrono::milliseconds idleLimit{std::chrono::seconds(60)};
        // What idle limits are measured on (tests put a manual clock here); none: the
        // system's.
        std::shared_ptr<const Clock> clock = nullptr;
    };

    using Completion = std::function<void(UrlResult)>;

    explicit UrlSession(Config config);
    ~UrlSession();
    UrlSession(const UrlSession&) = delete;
    UrlSession& operator=(const UrlSession&) = delete;

    // The process-wide session; its extra CA comes from MEMBER_APP_CA_FILE.
    static UrlSession& shared();

    // Why a file cannot serve as the extra certificate authority (it cannot be read, or holds
    // no PEM certificate); "" when it can.
    static std::string extraCaProblem(const std::string& pemFile);

    // Starts the exchange and returns at once; the completion runs on queue(), one at a time
    // in the order the exchanges finish. A session being destroyed drops its completions;
    // one that waits in sync for another queue (the main one) is let go, its block there
    // never run, so that destroying the session on the main thread never waits for ever.
    void dataTask(UrlRequest request, Completion completion);

    // Reads a whole resource with GET (a picture), as dataTask does: on the session's
    // connections, the completion on queue(). Nothing waits for it: a session being
    // destroyed abandons it.
    void readWhole(const std::string& url, Completion completion);

    // The serial queue completions run on (its own thread, neither the I/O thread nor the
    // main one).
    Queue& queue();

    // Transfers started and not yet completed (including their completion block). Each one
    // also counts as background activity of the main loop for that time.
    int inFlight() const;

  private:
    struct Impl;
    UrlSession(Config config, bool processWide);

    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
