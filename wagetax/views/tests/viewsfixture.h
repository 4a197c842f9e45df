#pragma once
// The fixture of the withholding views' tests, and of the tests of the folders that work on the
// withholding return (payment, query): the views' shared fixture with wagetaxcore loaded and its
// tables made, each test starting with the month's wage and annual-bonus records and every
// declaration and payment removed and the category manager reset, and helpers to make wage
// records and mark the month through the interfaces.
#include <cstdint>
#include <string>

#include "kernel/intf/ykyj.h"
#include "testing/support/env.h"
#include "testing/support/net.h"
#include "testing/views/viewsfixture.h"

namespace qwt::wagetax::views::test {

using qwt::testsupport::DesktopOpenRecorder;
using qwt::testsupport::HostFunctionRecorder;
using qwt::testsupport::ViewsEnv;
using qwt::testsupport::WhenModal;
using qwt::testsupport::TextRow;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;

class ViewsTest : public qwt::testsupport::ViewsTest {
protected:
    void SetUp() override;

    // A payee saved in the staff register (as AddPayee saves one) and a wage record of the current
    // month for it saved through the wage manager; the payee's NSRID. Fails the test when either
    // is not stored.
    std::string AddWage(const std::string& nsrid, const std::string& name, const std::string& idNumber,
                        const char* sre);
    // A wage record of the current month for a stored payee; the payee's NSRID.
    std::string AddWageOf(INsrItem* payee, const std::string& nsrid, const char* sre);
    // The category manager of wagetaxcore, through the library's getter.
    ComPtr<IQWT_YKYJ_CategoryManager> categoryManager() const;
    // Marks the month's declaration record (in memory) with SBBZ, 2 = declared; the record, so that
    // a test can save it or put it back. Fails the test when there is none.
    ComPtr<IQWT_DeclareInfo> MarkMonth(std::int32_t sbbz = 2);
};

}  // namespace qwt::wagetax::views::test
