#pragma once
// The month tests of the main view: the dialogs' fixture with payees a declaration may name and
// labour income of the month made through the core.
#include <string>

#include "nonres/views/tests/editdlg_fixture.h"

namespace qwt::nonres::views::test {

class NrMonthTest : public NrEditTest {
protected:
    // A passport payee in the staff register, reported to the tax authority.
    ComPtr<INsrItem> AddReportedForeigner(const std::string& name);
    // A payee in the staff register and a labour record of the month (item 0401) for it, saved
    // through the labour manager; the payee's id. Fails the test when not stored.
    std::string AddLabour(const std::string& name, const char* sre);
};

}  // namespace qwt::nonres::views::test
