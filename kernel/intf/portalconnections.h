#pragma once
// The portal's database connections, asked without opening them: the start looks whether the
// file of the withholding connection is there yet. The portal's platform manager answers it
// (QueryInterface).
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct IPortalConnections : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{FFE814E6-4D2D-4739-B07B-38087F4626E9}");
    // The file of the named connection; empty when the portal has no connection of that name.
    virtual void GetNamedConnectionFile(const std::string& name, std::string& out) = 0;

protected:
    ~IPortalConnections() = default;
};

}  // namespace qwt
