#pragma once
// The fixture of the platform pension records' tests: the pension schedule's fixture (payees in
// the loaded list, empty income and schedule tables, the category manager's doubles) with the
// platform table emptied, a wage manager double that stores the records' pension amounts in the
// wage table, and a fresh platform manager.
#include <gtest/gtest.h>

#include <string>

#include "kernel/intf/schedzbxyl.h"
#include "wagetax/core/records/taxitem_gzxj.h"
#include "wagetax/core/schedules/zbx_syylbx_manager.h"
#include "wagetax/core/tests/schedules/syylbx_fixture.h"

namespace qwt::wagetax::test {

// The wage manager double: loads the records it was given and saves their pension amounts into
// the wage table, in the caller's transaction; it can be told to fail.
class ZbxWageManager : public FakeItemManager<IQWT_YKYJ_TaxItemManagerGZXJ> {
public:
    bool failSave = false;
    int saves = 0;
    std::int32_t SaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options, IProgressView*) override;
};

class ZbxSyylbxTest : public SyylbxTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A wage record of the payee in memory, with its row in the wage table (no pension amount).
    ComPtr<TQWT_YKYJ_TaxItemGZXJ> wage(INsrItem* payee, const char* sre, bool stored = true);
    // A platform record of the payee.
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> record(INsrItem* payee, const char* bqkcje, const std::string& account = "ZH001",
                                           const std::string& code = "A1B2");
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> records(std::initializer_list<IQWT_YKYJ_ZBXSYYLBXItem*> list);
    ComPtr<IQWT_YKYJ_TaxItems> taxItems(std::initializer_list<IQWT_YKYJ_TaxItem*> list);
    // A stored platform row of the agent and month.
    void platformRow(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
                     const std::string& account, std::int32_t agent = WtEnv::AgentId);
    std::pair<std::int32_t, std::string> zbxError();

    ComPtr<ZbxWageManager> wages_;
    ComPtr<TQWT_YKYJ_ZBXSYYLBXManager> zbx_;
};

}  // namespace qwt::wagetax::test
