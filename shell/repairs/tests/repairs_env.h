#pragma once
// What the repairs' tests run on: a fresh database of the real component with the settings table,
// the staff register's tables and the tables the repairs read, the real per-user settings service
// on it, and a UI service that records its boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/info/sqlbind.h"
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
    // A statement with bound values on the test's database; raises with the reason.
    std::string boundScalar(const std::string& sql, const BoundValues& values);
    void boundExec(const std::string& sql, const BoundValues& values);
    // Every row of the listed tables, to show that a run changed nothing.
    std::string snapshot(const std::vector<std::string>& tables);

    ComPtr<RepairsOwner> owner;
    ComPtr<host::TScriptedUIService> ui;  // its progress view is the repairs' too
    RepairContext ctx;
    std::vector<AgentKey> agents;  // what validCompanies answers
    bool noAgentList = false;      // validCompanies answers nothing
    std::string dir;               // the test's folder, with "/"
};

}  // namespace qwt::shell::repairs::test
