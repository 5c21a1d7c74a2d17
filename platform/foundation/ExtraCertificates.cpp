#include "platform/foundation/ExtraCertificates.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Trace.h"

namespace platform {

namespace {

// Reads every certificate of the file into `into`; returns why none could be read, or "".
std::string readPemCertificates(const std::string& pemFile, std::vector<X509*>& into) {
    std::string problem;
    const int fd = openRegularFile(pemFile, problem);
    if (fd < 0) return problem;
    BIO* in = BIO_new_fd(fd, BIO_CLOSE);
    if (!in) {
        ::close(fd);
        ERR_clear_error();
        return "cannot be opened";
    }
    const std::size_t before = into.size();
    while (X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr))
        into.push_back(certificate);
    BIO_free(in);
    ERR_clear_error();  // the end of the file reads as an error
    return into.size() > before ? "" : "no PEM certificate in it";
}

// libcurl's default directory of certificate authorities when it holds hashed names (as
// OpenSSL looks authorities up), else nullptr.
const char* systemAuthorityDirectory() {
    static const std::string directory = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (!info || !info->capath) return std::string();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(info->capath, error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == 10 && name.ends_with(".0")) return std::string(info->capath);
        }
        return std::string();
    }();
    return directory.empty() ? nullptr : directory.c_str();
}

// The system's authorities: from the hashed directory of libcurl's build (Debian's
// /etc/ssl/certs, the same authorities as its bundle) when there is one, where TLS looks up
// the one or two it needs for each connection and nothing is loaded up front (the whole
// bundle takes some 40 ms to load). Without one, from the bundle file alone, which libcurl
// loads once and keeps for the session's later connections (with a directory beside it, it
// would load the bundle again for each connection).
CURLcode trustSystemAuthorities(CURL* easy) {
    if (const char* directory = systemAuthorityDirectory()) {
        if (CURLcode code =
                curl_easy_setopt(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
            code != CURLE_OK)
            return code;
        return curl_easy_setopt(easy, CURLOPT_CAPATH, directory);
    }
    return curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
}

}  // namespace

ExtraCertificates::ExtraCertificates(const std::string& pemFile) {
    if (pemFile.empty()) return;
    if (auto problem = readPemCertificates(pemFile, certificates_); !problem.empty())
        trace("tls: no certificate read from " + pemFile + ": " + problem);
}

std::string ExtraCertificates::problemWith(const std::string& pemFile) {
    std::vector<X509*> certificates;
    std::string problem = readPemCertificates(pemFile, certificates);
    for (X509* certificate : certificates) X509_free(certificate);
    return problem;
}

ExtraCertificates::~ExtraCertificates() {
    for (X509* certificate : certificates_) X509_free(certificate);
}

CURLcode ExtraCertificates::addToContext(CURL*, void* sslContext, void* self) {
    auto* extra = static_cast<const ExtraCertificates*>(self);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store) return CURLE_SSL_CERTPROBLEM;
    // A store cached across connections may already hold them; adding again is harmless.
    for (X509* certificate : extra->certificates_) X509_STORE_add_cert(store, certificate);
    ERR_clear_error();
    return CURLE_OK;
}

CURLcode trustAuthorities(CURL* easy, const ExtraCertificates* extra) {
    if (CURLcode code = trustSystemAuthorities(easy); code != CURLE_OK) return code;
    if (!extra || extra->empty()) return CURLE_OK;
    if (CURLcode code =
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &ExtraCertificates::addToContext);
        code != CURLE_OK)
        return code;
    return curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA,
                            static_cast<void*>(const_cast<ExtraCertificates*>(extra)));
}

}  // namespace platform
