#pragma once
// The host's user-interface service: message boxes, file dialogs, result texts, progress view.
// Reached through the factory as the named service "Default".
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct IUIService : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{48E1C55B-0026-4FB0-9DCB-174156FD2DF5}");
};

}  // namespace qwt
