#pragma once
// The host's HTTP client.
// Reached through the factory as the named service "Default".
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct IHttpClient : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{B090CDDC-4970-4487-9A80-11BCEC534A97}");
};

}  // namespace qwt
