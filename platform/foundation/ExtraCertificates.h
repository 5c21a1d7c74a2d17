#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

typedef struct x509_st X509;

namespace platform {

// Certificate authorities trusted beside the system's, read once from a PEM file and added
// to the trust store of every TLS connection through libcurl's SSL context callback.
class ExtraCertificates {
  public:
    explicit ExtraCertificates(const std::string& pemFile);  // "" for none
    ~ExtraCertificates();
    ExtraCertificates(const ExtraCertificates&) = delete;
    ExtraCertificates& operator=(const ExtraCertificates&) = delete;

    bool empty() const { return certificates_.empty(); }

    // Why the file gives no certificate (cannot be read, or holds none); "" when it does.
    static std::string problemWith(const std::string& pemFile);

    // For CURLOPT_SSL_CTX_FUNCTION, with this object as CURLOPT_SSL_CTX_DATA.
    static CURLcode addToContext(CURL* easy, void* sslContext, void* self);

  private:
    std::vector<X509*> certificates_;
};

// Has a handle trust the system's certificate authorities, and the extra ones when given, as
// every exchange of the session does.
CURLcode trustAuthorities(CURL* easy, const ExtraCertificates* extra);

}  // namespace platform
