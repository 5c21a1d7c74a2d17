#pragma once

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/foundation/UrlSession.h"

namespace platform {

class ExtraCertificates;
class IdleConnections;

// Easy handles kept for reuse: making a new one costs more than all the rest of setting up an
// exchange. A handle is reset before it is kept, so nothing of one exchange reaches the next
// (the connections live in the session's multi handle, not in the easy ones). Any thread.
class CurlHandles {
  public:
    CurlHandles() = default;
    ~CurlHandles() { clear(); }
    CurlHandles(const CurlHandles&) = delete;
    CurlHandles& operator=(const CurlHandles&) = delete;

    // A handle with every option at its default; nullptr when none can be made.
    CURL* take();
    // Keeps the handle for a later exchange, or cleans it up when enough are kept.
    void giveBack(CURL* easy);
    // Cleans up the handles kept (before the share they used is cleaned up).
    void clear();

  private:
    std::mutex mutex_;
    std::vector<CURL*> kept_;
};

// One exchange on one libcurl easy handle, set up with the session's rules: exactly the
// request's headers, TLS verification always on, redirects followed (never from https back
// to http, never one that would send a body again), an idle limit, a body ceiling, and each
// request sent at most once: libcurl would send it again on a new connection when a reused
// one dies before any byte of the answer, and that is refused, but for one more try of a GET
// or an idempotent request, which change nothing at the service.
class CurlTransfer {
  public:
    struct Rules {
        std::size_t maxBodyBytes;
        const ExtraCertificates* extraCertificates;
        std::chrono::milliseconds idleLimit;     // when the request sets none
        const Clock* clock;                      // what idle limits are measured on
        CurlHandles* handles = nullptr;          // where the handle comes from and goes back to
        IdleConnections* connections = nullptr;  // the session's connections between exchanges
    };

    CurlTransfer(UrlRequest request, Rules rules);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* handle() const { return easy_; }
    // False when the handle could not be set up; the exchange then fails without sending.
    bool ready() const { return setupError_.empty(); }
    UrlResult setupFailure() const;

    // The outcome once libcurl is done with the transfer, while the handle is still in the
    // multi handle (it then still knows the connection it leaves in the cache).
    UrlResult finish(CURLcode code);

    // When the idle limit runs out if nothing moves before then (libcurl's thread only).
    TimePoint idleDeadline() const;
    // The exchange starts now, as libcurl takes it: the idle limit counts from here.
    void started() { lastMovement_ = rules_.clock->now(); }

  private:
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent);
    static int beforeRequest(void* self, char*, char*, int, int);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    void headerLine(std::string line);
    void leaveConnection();
    bool redirectDropsBody() const;
    void reserveBody(const std::string& announced);

    void setUp();
    void setUpMethod();
    void setUpHeaders();
    void setUpSecurity();
    void setUpLimits();
    template <class Value>
    void option(CURLoption name, Value value);

    UrlRequest request_;  // owns the body libcurl sends from
    Rules rules_;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::string setupError_;
    std::string body_;
    std::multimap<std::string, std::string> headers_;
    bool tooLarge_ = false;
    std::chrono::milliseconds idleLimit_{0};
    curl_off_t bytesMoved_ = 0;
    TimePoint lastMovement_;
    bool idle_ = false;
    bool wentSecure_ = false;  // a request of this exchange went over https
    bool downgraded_ = false;
    long requestsStarted_ = 0;  // one per redirect followed, plus the first
    bool resendRefused_ = false;
    bool triedAgain_ = false;   // went out again after its reused connection died
    bool bodyDropped_ = false;  // a redirect turned the request into a GET without its body
    long lastStatus_ = 0;       // of the latest response line
    bool bodyRedirectRefused_ = false;
    std::string connection_;  // the ends of the connection the latest request went out on
    Duration idleBefore_{0};  // how long that connection had waited idle before
    std::string origin_;      // the service the latest request went to
    std::chrono::steady_clock::time_point requestSent_;  // the latest request
    bool answered_ = false;                              // the latest request, by a status line
    std::chrono::microseconds roundTrip_{0};             // of the latest request
    char errorText_[CURL_ERROR_SIZE] = {};
};

}  // namespace platform
