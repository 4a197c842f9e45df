#pragma once
// Identity verification and the declaration password of the application services: the tokens
// the network managers send with every request.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

struct IIdentityManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{130938BC-8308-4043-84CE-E8C94D1CC504}");
    // Empty (and the token forgotten) once the global value "login_token_timeout" is present.
    virtual void GetLoginToken(std::string& out) = 0;
    // Registration serial numbers (DJXH) of the companies authorised for the current login.
    virtual void GetAuthCompanies(ComPtr<IStringList>& out) = 0;
    virtual void GetZrrdah(std::string& out) = 0;
};
struct ISBMMManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{14854071-A2BE-4850-9B2E-D915A4864253}");
    virtual void GetSBMMToken(std::string& out) = 0;
    virtual void ClearSBMMToken() = 0;
};

}  // namespace qwt
