#include "platform/foundation/ExtraCertificates.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/Trace.h"

namespace platform {

namespace {

// Reads every certificate of the file into `into`; returns why none could be read, or "".
std::string readPemCertificates(const std::string& pemFile, std::vector<X509*>& into) {
    errno = 0;
    BIO* in = BIO_new_file(pemFile.c_str(), "r");
    if (!in) {
        const int error = errno;
        ERR_clear_error();
        return error != 0 ? std::strerror(error) : "cannot be opened";
    }
    const std::size_t before = into.size();
    while (X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr))
        into.push_back(certificate);
    BIO_free(in);
    ERR_clear_error();  // the end of the file reads as an error
    return into.size() > before ? "" : "no PEM certificate in it";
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

}  // namespace platform
