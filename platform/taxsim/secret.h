#pragma once
// What the stand-in keeps of a login token it receives: a short digest, never the token, in the
// request records it shows (/_sim/last) and in the asynchronous requests it stores. Tests compare
// digests.
#include <openssl/evp.h>

#include <string>

namespace qwt::taxsim {

// "sha256:" and the first 16 hex digits of the SHA-256 of the text; empty for an empty text.
inline std::string SecretDigest(const std::string& secret) {
    if (secret.empty()) return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(secret.data(), secret.size(), md, &len, EVP_sha256(), nullptr)) return "sha256:?";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "sha256:";
    for (unsigned int i = 0; i < 8 && i < len; ++i) {
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 15];
    }
    return out;
}

}  // namespace qwt::taxsim
