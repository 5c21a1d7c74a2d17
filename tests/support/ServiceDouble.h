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

namespace support {

// How the double answers one request.
struct Reply {
    int status = 200;
    std::string body;  // sent as is: JSON, not JSON, or empty
    std::chrono::milliseconds delay{0};
    bool dropConnection = false;  // close the connection without an answer

    static Reply json(const nlohmann::json& body, int status = 200);
    static Reply raw(std::string body, int status = 200);
    static Reply dropped();
};

// What the double received.
struct ReceivedRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::optional<nlohmann::json> json;  // the body parsed, when it is JSON
    std::string reqType;                 // the body's "req_type" string, or ""
};

// Certificate and key made at run time, written as PEM files.
struct TestCertificate {
    std::filesystem::path certFile;  // self-signed, for 127.0.0.1 and localhost
    std::filesystem::path keyFile;
    static TestCertificate make(const std::filesystem::path& folder);
};

// A real HTTP(S) server on 127.0.0.1 with an ephemeral port answering the service's one
// endpoint, scripted by req_type.
class ServiceDouble {
public:
    ServiceDouble();  // plain HTTP
    explicit ServiceDouble(const TestCertificate& certificate);  // HTTPS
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
    // One-shot replies, used in order before the standing one.
    void then(const std::string& reqType, Reply reply);
    // Answer for a req_type with no script: 404 unless set otherwise.
    void otherwise(Reply reply);
    // Loads {"req_type": reply-or-list-of-replies, ...}; a reply is
    // {"status": 200, "body": <json>, "raw": "text", "delay_ms": 0, "drop": false}
    // (a list gives one-shot replies, the last one standing).
    void loadScenario(const nlohmann::json& scenario);

    // Every request received, in order.
    std::vector<ReceivedRequest> requests() const;
    std::vector<ReceivedRequest> requests(const std::string& reqType) const;
    std::size_t count(const std::string& reqType) const;
    // Waits (real time) until at least n requests of that kind arrived.
    bool waitFor(const std::string& reqType, std::size_t n,
                 std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    // Forgets scripts and recorded requests.
    void reset();

    // Called with each request as it arrives (the standalone double prints them).
    void onRequest(std::function<void(const ReceivedRequest&)> observer);

    // Files under any path are served by GET from this folder (pictures, attachments).
    void serveFiles(const std::filesystem::path& folder);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace support
