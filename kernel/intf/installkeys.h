#pragma once
// The keys of this installation: one per purpose, derived from the secret the installation made on
// its first start. The portal's platform manager answers it (QueryInterface), since the secret
// lives in the portal's user data folder.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct IInstallationKeys : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{EFC982DC-F67A-4FEB-A727-3DEDC7A891A6}");
    // The key of a purpose (kernel/rtl/installsecret.h) as 2 × bytes upper-case hexadecimal
    // characters; false (and empty) when the secret can be neither read nor made, with the
    // reason logged.
    virtual bool GetInstallationKey(const std::string& purpose, std::int32_t bytes, std::string& out) = 0;

protected:
    ~IInstallationKeys() = default;
};

}  // namespace qwt
