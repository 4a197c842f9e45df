#pragma once
// Services the host side implements and every library reaches through the factory under the
// instance name "Default". Operations are added here as the libraries come to call them.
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

struct IUIService : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{48E1C55B-0026-4FB0-9DCB-174156FD2DF5}");
};
struct IExcelService : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{580C2705-B3F5-4ACA-9D8E-9A870658781E}");
};
struct ITextService : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{95BC65E1-024A-480A-B40D-EAF20780236E}");
};
struct IHttpClient : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{B090CDDC-4970-4487-9A80-11BCEC534A97}");
};
struct IPlatformManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{644D3FE1-3F3E-47E4-A51C-8FC1179C5494}");
};

}  // namespace qwt
