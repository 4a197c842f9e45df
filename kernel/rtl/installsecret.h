#pragma once
// The installation's own secret and the keys derived from it. A key that every installation
// ships with protects nothing: what the program keeps on this machine (its databases, its own
// enciphered files and texts) is keyed from 32 random bytes this installation made on its first
// start, kept in a file of the user data folder that only its owner reads. Keys shared with a
// peer (the exchange cipher of the tax servers, installation data enciphered at build time)
// stay as they are.
#include <cstddef>
#include <string>
#include <string_view>

namespace qwt {

// The secret's file, in the portal's user data folder.
inline constexpr const char* kInstallationSecretFile = "Installation.key";
inline constexpr std::size_t kInstallationSecretSize = 32;

// One purpose, one key: no two purposes share a key.
namespace keypurpose {
inline constexpr const char* kPortalDatabase = "portal-database";
inline constexpr const char* kWithholdingDatabase = "withholding-database";
inline constexpr const char* kDatabaseKeyFile = "withholding-database-key-file";
inline constexpr const char* kLocalFiles = "local-files";
inline constexpr const char* kQueryFiles = "query-files";
inline constexpr const char* kSecretTexts = "secret-texts";
inline constexpr const char* kProxyPassword = "proxy-password";
}  // namespace keypurpose

// The secret kept in file, made first when there is none: 32 bytes from the system's random
// source, written 0600 and put in place so that two processes starting together end with the
// same one. A file that others may read is set to 0600. Throws std::runtime_error (a Chinese
// message) when the secret can be neither read nor made, or the file holds something else; such a
// file is never replaced, since data may be keyed from it.
std::string LoadInstallationSecret(const std::string& file);

// bytes of key for purpose as upper-case hexadecimal text (2 × bytes characters): HKDF-Expand
// with SHA-256 (RFC 5869), the secret as the pseudo-random key and purpose as the info, so the
// first 32 bytes are HMAC-SHA256 under the secret of purpose followed by the byte 1.
std::string DeriveInstallationKey(std::string_view secret, std::string_view purpose, std::size_t bytes = 32);

}  // namespace qwt
