#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/GuardLimit.h"

namespace support {

// How the double answers one request.
struct Reply {
    int status = 200;
    std::string body;  // sent as is: JSON, not JSON, or empty; typed application/json when it
                       // parses as JSON, else text/plain
    std::chrono::milliseconds delay{0};
    // Read the request whole, then close its connection without any answer, also when the
    // connection is a kept-alive one that earlier requests were answered on. The client must
    // not send the request again on its own: the double records each request it reads, so a
    // resend would show as a second one.
    bool dropConnection = false;
    // Extra response headers, such as the Location of a redirect.
    std::vector<std::pair<std::string, std::string>> headers;
    // When not 0, the body goes out in pieces of this many bytes, each piece after the first
    // following a pause (a slow reply, or one that stalls part way through).
    std::size_t pieceBytes = 0;
    std::chrono::milliseconds piecePause{0};
    // When set, runs on the server thread in place of the pause before each piece after the
    // first, with the connection's socket: a case paces the pieces itself (by what the client
    // has read, and a clock it moves).
    std::function<void(int connection)> beforeEachPiece;
    // When set, runs on the server thread once this reply has been chosen for a request,
    // before the delay and the answer, so that a case can hold that one answer (HeldReply).
    std::function<void()> beforeAnswer;

    static Reply json(const nlohmann::json& body, int status = 200);
    static Reply raw(std::string body, int status = 200);
    static Reply dropped();
    // A redirect status (301, 302, 303, 307, 308) to the given address.
    static Reply redirect(int status, const std::string& location);
    // The reply's body sent in pieces with a pause before each piece after the first.
    Reply inPieces(std::size_t bytes, std::chrono::milliseconds pause) const;
    // The reply's body sent in pieces, `beforeEach` run before each piece after the first.
    Reply inPieces(std::size_t bytes, std::function<void(int connection)> beforeEach) const;
};

// Waits until every byte the double wrote on `connection` (as handed to `beforeEachPiece`) has
// been read by the client at its other end, which runs in this process: so that a case paces a
// reply by what the client has taken in, never by time. False when that end cannot be found or
// has not read within `limit`.
bool readByTheClient(int connection, std::chrono::milliseconds limit);

// What the double received.
struct ReceivedRequest {
    std::string method;
    std::string path;                                 // with its escapes undone
    std::string target;                               // the path and query as sent, escapes kept
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::optional<nlohmann::json> json;  // the body parsed, when it is JSON
    std::string reqType;                 // the body's "req_type" string on a POST to the
                                         // endpoint, else ""
    // The connection it came on: 1 for the double's first connection, 2 for the next one
    // opened, ...; requests on one kept-alive connection share it (0 when unknown).
    int connection = 0;
};

// Certificate and key made at run time, written as PEM files.
struct TestCertificate {
    std::filesystem::path certFile;  // self-signed, for 127.0.0.1 and localhost
    std::filesystem::path keyFile;
    static TestCertificate make(const std::filesystem::path& folder);
};

// Where and how the double listens.
struct ServiceDoubleOptions {
    int port = 0;                                // 0: an ephemeral port
    std::optional<TestCertificate> certificate;  // HTTPS when given
};

// A real HTTP(S) server on 127.0.0.1 with an ephemeral port answering the service's one
// endpoint, scripted by req_type. Listening when constructed; stopped by the destructor.
// Throws std::runtime_error when it cannot listen.
class ServiceDouble {
  public:
    ServiceDouble();                   // plain HTTP
    explicit ServiceDouble(int port);  // plain HTTP on a given port (0: any free one)
    explicit ServiceDouble(const TestCertificate& certificate);  // HTTPS
    explicit ServiceDouble(const ServiceDoubleOptions& options);
    ~ServiceDouble();
    ServiceDouble(const ServiceDouble&) = delete;
    ServiceDouble& operator=(const ServiceDouble&) = delete;

    int port() const;
    // "http://127.0.0.1:PORT" (or https), the base address without the endpoint path.
    std::string baseUrl() const;
    // baseUrl() + "/api/index.php"
    std::string endpointUrl() const;

    // The standing reply for a req_type, used whenever no one-shot reply is queued.
    void on(const std::string& reqType, Reply reply);
    // One-shot replies, used in order before the standing one: the first goes to the first
    // such request to arrive, however long an observer holds it.
    void then(const std::string& reqType, Reply reply);
    // The same for a GET of a path (a picture, an attachment), before the served files.
    void onFile(const std::string& path, Reply reply);
    void thenFile(const std::string& path, Reply reply);
    // Answer for a req_type with no script: 404 unless set otherwise.
    void otherwise(Reply reply);
    // Loads {"req_type": reply-or-list-of-replies, ...}; a reply is
    // {"status": 200, "body": <json>, "raw": "text", "delay_ms": 0, "drop": false,
    //  "headers": {"Location": "..."}}
    // (a list gives one-shot replies, the last one standing). Every member is optional, but
    // "body" and "raw" exclude each other. A paged list is {"pages": [reply, reply, ...]}:
    // a request whose "page" is "N" gets the Nth reply, one naming no page of the list the
    // otherwise() reply. Replaces the script of each req_type it names and keeps the others;
    // a scenario that does not have this form throws std::invalid_argument and changes
    // nothing. on() replaces a paged script too.
    void loadScenario(const nlohmann::json& scenario);

    // Every request received, in order (also those for other paths, such as files; their
    // reqType is "").
    std::vector<ReceivedRequest> requests() const;
    std::vector<ReceivedRequest> requests(const std::string& reqType) const;
    std::size_t count(const std::string& reqType) const;
    // Requests of any kind for that path (the endpoint's, or a file's).
    std::size_t countPath(const std::string& path) const;
    // The connections that requests arrived on so far.
    std::size_t connections() const;
    // Waits (real time) until at least n requests of that kind arrived.
    bool waitFor(const std::string& reqType, std::size_t n,
                 std::chrono::milliseconds limit = kGuardLimit) const;
    bool waitForPath(const std::string& path, std::size_t n,
                     std::chrono::milliseconds limit = kGuardLimit) const;

    // Back to the state of a new double: forgets scripts (of the endpoint and of files),
    // one-shot replies, the otherwise() reply, recorded requests, observers and the files
    // folder.
    void reset();

    // Called with each request as it arrives, on that request's server thread, before it is
    // answered (the standalone double prints them). The observers of one request run one after
    // another; those of requests arriving side by side may run side by side, so an observer
    // that holds its request holds no other. reset() waits for the calls still running. An
    // observer must not call reset().
    void onRequest(std::function<void(const ReceivedRequest&)> observer);

    // Called after each request has been recorded (before the observers), on a server thread;
    // kept across reset(). Tests wake their main loop with it, so that a wait for what the
    // double received ends as the request arrives, before it is answered.
    void onArrival(std::function<void()> signal);

    // Files under any path are served by GET from this folder (pictures, attachments);
    // paths that leave the folder and missing files answer 404.
    void serveFiles(const std::filesystem::path& folder);

    // Delays are cut to this, so that a mistaken script cannot hang a test.
    static constexpr std::chrono::milliseconds maxDelay{std::chrono::seconds(120)};

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace support
