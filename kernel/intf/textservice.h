#pragma once
// The host's text service.
// Reached through the factory as the named service "Default".
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct ITextService : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{95BC65E1-024A-480A-B40D-EAF20780236E}");

protected:
    ~ITextService() = default;
};

}  // namespace qwt
