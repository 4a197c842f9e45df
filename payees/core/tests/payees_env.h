#pragma once
// What the staff register's tests need around them: the test host (logging, lists), a fresh
// database of the database component per test, and a register bound to it and an agent.
#include <string>

#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/tests/support/env_helpers.h"
#include "payees/core/nsrmanager.h"

namespace qwt::payees::test {

// A fresh database in a folder of its own; none when the component cannot be loaded.
ComPtr<IDBMechanism> FreshDatabase();
std::string FreshFolder();

// The register with its database, agent and month given by the test.
class TestManager : public TTaxNsrManager {
public:
    NsrContext context;
    ComPtr<IExcelService> excel;

protected:
    NsrContext resolveContext() override { return context; }
    ComPtr<IExcelService> excelService() override { return excel; }
    TDateTime today() override;
};

ComPtr<TestManager> NewTestManager(IDBMechanism* db, std::int32_t kjywrid, const std::string& sdyf = "202405");

// A record with the usual fields of a resident employee.
ComPtr<INsrItem> NewPayee(ITaxNsrManager* m, const std::string& nsrid, const std::string& xm,
                          const std::string& zzhm, const std::string& zzlx = "201");

// A valid 18-character identity-card number made from a 17-digit body.
std::string IdCard(const std::string& body17);

using qwt::test::Exec;
using qwt::test::QueryText;

// A string list of the service library.
ComPtr<IStringList> Strings(std::initializer_list<std::string> values);

}  // namespace qwt::payees::test
