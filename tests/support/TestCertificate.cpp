/*
 * Makes a short-lived self-signed certificate with a new P-256 key and stores both as PEM files in
 * a given folder. TestCertificate::make() fills in the certificate, adds its extensions, signs it,
 * and returns the two paths. OpenSSL objects are held in owning pointers, so a throw from any step
 * releases them. OpenSSL failures go through fail(), while file errors are thrown by writeFile()
 * itself.
 */
#include "tests/support/ServiceDouble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace support {

namespace {

// Turns an OpenSSL free function into a stateless deleter type, so the pointers below need no
// function pointer at run time.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using BigNumPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;

[[noreturn]] void fail(const std::string& what) {
    char reason[256] = "no detail";
    // Reports the oldest queued error; the rest are then cleared so a later failure does not pick
    // up a stale reason.
    if (unsigned long code = ERR_get_error()) ERR_error_string_n(code, reason, sizeof reason);
    ERR_clear_error();
    throw std::runtime_error("test certificate: " + what + ": " + reason);
}

void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject, which lets the key identifier
    // extensions find their key in it.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // The certificate takes a copy, so the local extension is still freed here; -1 appends it
    // after those already present.
    if (!extension || !X509_add_ext(certificate, extension.get(), -1))
        fail(std::string("cannot add ") + OBJ_nid2sn(nid));
}

template <class Write>
std::string pem(Write write) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || !write(bio.get())) fail("cannot write PEM");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    // The memory belongs to the BIO, so it is copied out before the BIO is freed on return.
    return std::string(data, static_cast<std::size_t>(size));
}

void writeFile(const std::filesystem::path& file, const std::string& content, mode_t mode) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw std::runtime_error("test certificate: cannot write " + file.string());
    // An existing file keeps its old mode through open(): set it.
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    // write() may take only part of the content, so done advances by what it took. An interrupted
    // call is repeated, while a zero or any other error ends the loop as a failure.
    while (ok && done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // close() stands first so that the descriptor is released even after a failed write, and its
    // own error counts too.
    ok = (::close(fd) == 0) && ok;
    if (!ok) throw std::runtime_error("test certificate: cannot write " + file.string());
}

}  // namespace

TestCertificate TestCertificate::make(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);

    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) fail("cannot make a key");

    CertPtr certificate(X509_new());
    if (!certificate) fail("cannot make a certificate");
    X509* cert = certificate.get();
    // Versions are numbered from 0, and extensions need v3.
    if (!X509_set_version(cert, 2)) fail("cannot set the version");  // v3

    BigNumPtr serial(BN_new());
    if (!serial || !BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)))
        fail("cannot set the serial number");

    // Valid from one hour ago to 24 hours ahead, so a clock slightly behind still accepts it.
    if (!X509_gmtime_adj(X509_getm_notBefore(cert), -60L * 60) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert), 24L * 60 * 60))
        fail("cannot set the validity");

    X509_NAME* name = X509_get_subject_name(cert);
    const auto* commonName = reinterpret_cast<const unsigned char*>("service double");
    // Issuer and subject get the same name, as a self-signed certificate needs.
    if (!X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, commonName, -1, -1, 0) ||
        !X509_set_issuer_name(cert, name))
        fail("cannot set the names");
    if (!X509_set_pubkey(cert, key.get())) fail("cannot set the public key");

    // Its own trust anchor: a CA for itself, valid for the loopback address and name.
    addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // "hash" is computed from the public key, so the key must be set by now. The authority
    // identifier on the next line copies this one, so their order matters.
    addExtension(cert, NID_subject_key_identifier, "hash");
    addExtension(cert, NID_authority_key_identifier, "keyid:always");

    // Signing comes last because the signature covers all the fields and extensions above. It
    // returns the signature's length, so zero or less means failure.
    if (X509_sign(cert, key.get(), EVP_sha256()) <= 0) fail("cannot sign");

    TestCertificate made;
    made.certFile = folder / "cert.pem";
    made.keyFile = folder / "key.pem";
    // The key is written without a passphrase, with access for the file's owner only.
    writeFile(made.keyFile, pem([&](BIO* bio) {
                  return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr,
                                                  nullptr) == 1;
              }),
              0600);
    writeFile(made.certFile, pem([&](BIO* bio) { return PEM_write_bio_X509(bio, cert) == 1; }),
              0644);
    return made;
}

}  // namespace support
