#pragma once
// What the test plug-ins hand out, shared by the plug-ins and the tests.
#include <string>

#include "kernel/com/com.h"

namespace fixture {

struct ITestService : virtual qwt::IInterface {
    static constexpr qwt::Guid IID = qwt::Guid::parse("{6A0F5C11-3E21-4F0A-9B7D-00000000A001}");
    virtual void GetOwner(std::string& out) = 0;  // the name of the plug-in that made it

protected:
    ~ITestService() = default;
};

// Implemented by nobody: asking for it must fail.
struct IUnsupported : virtual qwt::IInterface {
    static constexpr qwt::Guid IID = qwt::Guid::parse("{6A0F5C11-3E21-4F0A-9B7D-00000000A002}");
    virtual void Nothing() = 0;

protected:
    ~IUnsupported() = default;
};

// Class names. alpha offers AlphaOnly, Shared and NullMaker; beta offers BetaOnly and Shared.
inline constexpr const char* AlphaOnly = "{6A0F5C11-3E21-4F0A-9B7D-0000000000A1}";
inline constexpr const char* BetaOnly = "{6A0F5C11-3E21-4F0A-9B7D-0000000000B1}";
inline constexpr const char* Shared = "{6A0F5C11-3E21-4F0A-9B7D-0000000000C0}";
inline constexpr const char* NullMaker = "{6A0F5C11-3E21-4F0A-9B7D-0000000000D0}";  // create() gives none

// Global values the plug-ins write so that the tests can see the protocol from outside.
inline constexpr const char* InitOrder = "fixture.init_order";        // "alpha;beta;"
inline constexpr const char* FinalOrder = "fixture.final_order";      // "beta;alpha;"
inline constexpr const char* ReleaseLog = "fixture.release_log";      // "<owner>:<variable state>;"

}  // namespace fixture
