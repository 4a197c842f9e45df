#pragma once
// The host's base functions: parameter texts, INI files, file ciphers, zip archives, names,
// months and small conversions. Reached through the factory as the named service "Default".
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct IBaseFuncs : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{D5316A9B-D4F8-4416-9E58-8C82FBBF2141}");
    // A new, unused file name in the temporary folder with the given extension (".~tmp").
    virtual void GetTempFileName(const std::string& ext, std::string& out) = 0;
    // Enciphers / deciphers a whole file with a key text; flag 0 for configuration and
    // dictionary files, 1 for network bodies.
    virtual bool CommonEncryptFile(const std::string& source, const std::string& target, const std::string& key,
                                   int flag) = 0;
    virtual bool DecryptFile(const std::string& source, const std::string& target, const std::string& key,
                             int flag) = 0;
};

}  // namespace qwt
