/*
 * Makes a P-256 key and a certificate signed with that same key, and stores both as PEM files
 * unless both are already there. EnsureSelfSignedCertificate fills in the certificate, adds its
 * extensions through addExtension, signs it last and passes key and certificate to writePem. The
 * OpenSSL key and certificate sit in smart pointers, so an early return frees them.
 */
#include "platform/taxsim/tls.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "kernel/rtl/files.h"

namespace qwt::taxsim {

namespace {

template <class T, void (*F)(T*)>
struct Deleter {
    void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

// The certificate is passed as issuer and subject alike. The "hash" value is computed from the
// subject's public key, so the key must be set before this is called.
bool addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    // X509_add_ext stores a copy, so ext is freed here whether or not adding it worked.
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Writes through a temporary file and renames, so a half-written PEM never stays behind.
bool writePem(const std::string& file, mode_t mode, bool (*write)(FILE*, void*), void* object) {
    std::string tmp = file + ".part";
    ::unlink(tmp.c_str());
    // O_EXCL refuses a name that exists again after the unlink, so the mode given here applies to
    // a newly made file.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    bool ok = write(f, object);
    // Buffered data may reach the disk only at fclose, so its failure counts as a failed write and
    // prevents the rename.
    if (std::fclose(f) != 0) ok = false;
    if (ok && !RenameIntoPlace(tmp, file)) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

bool EnsureSelfSignedCertificate(const std::string& certFile, const std::string& keyFile, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Presence alone decides and the contents are not read. Deleting either file makes the next
    // call create a new pair.
    if (fs::is_regular_file(certFile, ec) && fs::is_regular_file(keyFile, ec)) return true;
    auto fail = [&](const char* text) {
        if (error) *error = text;
        return false;
    };
    // Errors are not checked here; a folder that could not be made shows up when writePem fails to
    // open its file.
    fs::create_directories(fs::path(certFile).parent_path(), ec);
    fs::create_directories(fs::path(keyFile).parent_path(), ec);

    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) return fail("无法生成证书密钥");
    CertPtr cert(X509_new());
    if (!cert) return fail("无法生成证书");
    // The field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) return fail("无法生成证书序列号");
    // Clearing the top bit keeps the number positive within 16 bytes: a first byte of 0xF3 becomes
    // 0x73.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    bool serialOk = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) != nullptr;
    BN_free(bn);
    if (!serialOk) return fail("无法生成证书序列号");
    // Starting an hour back tolerates a client whose clock is slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("qwt-taxsim"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // Its own trust anchor: clients trust exactly this file.
    if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        !addExtension(cert.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(cert.get(), NID_subject_key_identifier, "hash") ||
        !addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"))
        return fail("无法写入证书扩展");
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return fail("无法签署证书");

    auto writeKey = [](FILE* f, void* k) {
        return PEM_write_PrivateKey(f, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    };
    auto writeCert = [](FILE* f, void* c) { return PEM_write_X509(f, static_cast<X509*>(c)) == 1; };
    if (!writePem(keyFile, 0600, writeKey, key.get())) return fail("无法写入证书密钥文件");
    if (!writePem(certFile, 0644, writeCert, cert.get())) return fail("无法写入证书文件");
    return true;
}

}  // namespace qwt::taxsim
