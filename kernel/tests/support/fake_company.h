#pragma once
// A company manager for tests of the libraries that only ask it for the login method.
#include "kernel/com/com.h"
#include "kernel/intf/company.h"

namespace qwt::test {

class FakeCompanyManager : public ComObject<IDKDJCompanyManager> {
public:
    TIdentifyMethod method = TIdentifyMethod::imAccount;
    TIdentifyMethod GetIdentifyMethod() override { return method; }
};

}  // namespace qwt::test
