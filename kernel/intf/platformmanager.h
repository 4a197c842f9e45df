#pragma once
// The portal's platform manager: sub-applications, edition, mode, region, server and proxy settings.
// Reached through the factory as the named service "Default".
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct IPlatformManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{644D3FE1-3F3E-47E4-A51C-8FC1179C5494}");
};

}  // namespace qwt
