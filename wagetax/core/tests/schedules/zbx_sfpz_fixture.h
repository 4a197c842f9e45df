#pragma once
// The insurance platform's fixture: the item managers' fixture (database, declaration month
// 201901 through the doubles, payees in the staff register) with the category manager handing
// out the real credential manager, and the credential table emptied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/intf/schedzbx.h"
#include "wagetax/core/tests/managers/mgrfixture.h"

namespace qwt::wagetax::test {

class ZbxTest : public RegisterPayeeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The category manager's credential manager.
    ComPtr<IQWT_YKYJ_ZBXZDDKManager> credentials();
    // Stores a credential through the manager; the test fails when the save does.
    void storeCredential(std::int32_t agent, const std::string& sdyf, std::int32_t pzlx, const std::string& sfpz);
    // The current agent's and month's credential of a kind.
    ComPtr<IQWT_YKYJ_ZBXSFPZInfo> loadCredential(std::int32_t pzlx);
    // The stored rows as "KJYWRID SDYF PZLX SFSC", ordered.
    std::vector<std::string> credentialRows();
    std::string credentialError();
};

}  // namespace qwt::wagetax::test
