#pragma once
// The key texts of the global-variables service and the stored database passwords. They are
// settings: "Common/Security.ini" of the program folder may replace each one; a key that is
// absent (or the whole file) falls back to the built-in default.
#include <string>

namespace qwt {

struct SecuritySettings {
    std::string dbConfigKey;   // deciphers the database connection file
    std::string fileKey;       // system configuration, column, dictionary, request and response files
    std::string queryFileKey;  // query files of the declaration managers
    // Stored (scrambled) database passwords, turned into the password by the base functions'
    // DecodeSecretText; the newer one is tried first.
    std::string dbPasswordOlder;
    std::string dbPasswordNewer;
    // 80 upper-case hexadecimal characters written enciphered into the key file.
    std::string dbKeyMaterial;
};

// Relative to the program folder.
inline constexpr const char* kSecuritySettingsFile = "Common/Security.ini";
inline constexpr const char* kSecuritySection = "Security";

const SecuritySettings& DefaultSecuritySettings();
// Reads section "Security" (keys DBConfigKey, FileKey, QueryFileKey, DBPasswordOlder,
// DBPasswordNewer, DBKeyMaterial) of programFolder + "Common/Security.ini".
SecuritySettings LoadSecuritySettings(const std::string& programFolder);

}  // namespace qwt
