#pragma once
// The shipped key texts of the global-variables service and the stored database passwords. They
// are settings: "Common/Security.ini" of the program folder may replace each one; a key that is
// absent (or the whole file) falls back to the built-in default. Being the same on every
// installation, they protect nothing kept on this machine: the file key serves what is shared
// (installation data enciphered at build time, the exchange with the tax servers), the
// connection-file key the shipped connection files, and the database passwords only open a
// database made under them before, which is then re-keyed to the installation's own key
// (kernel/rtl/installsecret.h), and the proxy file key only reads a password stored under it
// before, which is then stored again under the installation's key. The tax-server stand-in reads the file key from here too, so both
// sides of the exchange agree without it linking the service.
#include <string>

namespace qwt {

struct SecuritySettings {
    std::string dbConfigKey;   // deciphers the database connection file
    std::string fileKey;       // installation data, request and response files; the old key of
                               // the system configuration and the declaration password
    // Stored (scrambled) database passwords, turned into the password by the base functions'
    // DecodeSecretText; the newer one is tried first.
    std::string dbPasswordOlder;
    std::string dbPasswordNewer;
    // The key the portal's proxy file ("Common/proxy.ini") had its password stored under; never
    // used to store one.
    std::string proxyFileKey;
};

// Relative to the program folder.
inline constexpr const char* kSecuritySettingsFile = "Common/Security.ini";
inline constexpr const char* kSecuritySection = "Security";

const SecuritySettings& DefaultSecuritySettings();
// Reads section "Security" (keys DBConfigKey, FileKey, DBPasswordOlder, DBPasswordNewer, ProxyKey) of
// programFolder + "Common/Security.ini".
SecuritySettings LoadSecuritySettings(const std::string& programFolder);

}  // namespace qwt
