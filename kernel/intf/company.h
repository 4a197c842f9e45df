#pragma once
// The company manager of the application services: the withholding agents registered on this
// machine, the login flow and the login method in force.
#include <cstdint>

#include "kernel/com/com.h"

namespace qwt {

// Login method kept by the company manager since the last login.
enum class TIdentifyMethod : std::int32_t { imOffline, imAccount, imQRCode, imDeclare, imCA };

struct IDKDJCompanyManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{D68E0B5B-4805-4120-9E24-DFAF1E6903EA}");
    virtual TIdentifyMethod GetIdentifyMethod() = 0;
};

}  // namespace qwt
