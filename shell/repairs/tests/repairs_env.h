#pragma once
// What the repairs' tests run on: a fresh database of the real component with the settings table
// and the tables whose presence decides whether a repair runs, the real per-user settings service
// on it, a UI service that records its boxes, and owners that record what they were asked (each
// writes one row of OWNERWORK, so a test sees whether the repair kept its work).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/tests/support/globalvars_stub.h"
#include "platform/host/scripteduiservice.h"
#include "shell/repairs/repairframe.h"

namespace qwt::shell::repairs::test {

class RepairsOwner : public ComObject<IGlobalVars>, public qwt::test::GlobalVarsStub {
public:
    void GetGlobalDBMechanism(ComPtr<IDBMechanism>& out) override { out = db; }
    ComPtr<IDBMechanism> db;
};

class RepairsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const std::string& sql);
    std::string scalar(const std::string& sql);
    // The rows of a query as "a|b|c" texts.
    std::vector<std::string> rows(const std::string& sql);
    // The stored value of a done flag of KJYWRID -1 ("<none>" without a row).
    std::string flag(const std::string& name);
    // The owners' work the database kept, in order.
    std::vector<std::string> keptWork();

    ComPtr<RepairsOwner> owner;
    ComPtr<host::TScriptedUIService> ui;  // its progress view is the repairs' too
    RepairContext ctx;
    std::vector<AgentKey> agents;  // what validCompanies answers
    bool noAgentList = false;      // validCompanies answers nothing
    std::string dir;               // the test's folder, with "/"

    // What the owners were asked, in order, as "operation(arguments)".
    std::vector<std::string> calls;
    // Operations (by name) that raise "refused" after writing their row.
    std::set<std::string> refusing;
    // What the register's move and date repair answer.
    TransferOutcome transferOutcome = TransferOutcome::Done;
    TransferOutcome datesOutcome = TransferOutcome::Done;
    // The returns ("agent|sblsh|sbxh") the declaration holds.
    std::set<std::string> returns;
    // Whether the progress view was visible while an owner worked.
    bool progressShownToOwner = false;

private:
    void work(const std::string& name, const std::string& arguments);
};

}  // namespace qwt::shell::repairs::test
