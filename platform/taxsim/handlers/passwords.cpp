/*
 * Turns a password into a JSON record of a random salt and a SHA-256 digest, and checks a password
 * later by recomputing the digest from the stored salt.
 */
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace {

std::string hexOf(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, so byte 0x0A gives "0a".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0x0F];
    }
    return out;
}

std::string digestOf(const std::string& salt, const std::string& password) {
    const std::string text = salt + password;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
    return hexOf(md, len);
}

}  // namespace

std::string PasswordRecord(const std::string& password) {
    unsigned char salt[16];
    RAND_bytes(salt, sizeof salt);
    // The digest covers this 32-character hex text, not the 16 raw bytes; PasswordMatches hashes
    // the stored text as it stands, so both must keep that form.
    const std::string saltText = hexOf(salt, sizeof salt);
    return nlohmann::json{{"salt", saltText}, {"digest", digestOf(saltText, password)}}.dump();
}

bool PasswordMatches(const std::string& record, const std::string& password) {
    // With exceptions off, malformed text parses to a discarded value, which is_object() rejects
    // below.
    const auto j = nlohmann::json::parse(record, nullptr, false);
    if (!j.is_object() || !j.contains("salt") || !j.contains("digest") || !j["salt"].is_string() ||
        !j["digest"].is_string())
        return false;
    const std::string want = j["digest"].get<std::string>();
    const std::string got = digestOf(j["salt"].get<std::string>(), password);
    // Sizes must agree first, since CRYPTO_memcmp reads want.size() bytes from both; its time does
    // not depend on where they differ.
    return !want.empty() && want.size() == got.size() && CRYPTO_memcmp(want.data(), got.data(), want.size()) == 0;
}

}  // namespace qwt::taxsim
