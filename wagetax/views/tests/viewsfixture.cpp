#include "wagetax/views/tests/viewsfixture.h"

#include <string>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/ykyjrecords.h"
#include "testing/support/checks.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax::views::test {

namespace {

// Loads wagetaxcore once per process and makes its tables: the core makes them when a manager
// first reads or writes, and every test finds them whichever runs first. Empty when it went well.
std::string StartWithholding() {
    auto& env = TestEnv::get();
    if (!env.loadWagetaxCore()) return "无法加载 wagetaxcore.so";
    auto db = env.db();
    if (!db) return "数据库连接不可用";
    EnsureWagetaxSchema(db.get());
    return {};
}

}  // namespace

void ViewsTest::SetUp() {
    qwt::testsupport::ViewsTest::SetUp();
    if (HasFatalFailure()) return;
    static const std::string started = StartWithholding();
    ASSERT_EQ(started, "");
    ComPtr<IDBCommand> cmd;
    TestEnv::get().db()->NewCommand(0, cmd);
    ASSERT_TRUE(cmd);
    // No month starts declared or paid: a declaration an earlier test saved would refuse edits.
    // Annual-bonus rows an earlier test left would join the month's calculation and meet payees
    // the staff register no longer holds.
    for (const char* sql : {"DELETE FROM QWT_YKYJ_GZXJB WHERE KJYWRID = 12", "DELETE FROM QWT_YKYJ_SBCB WHERE KJYWRID = 12",
                            "DELETE FROM QWT_YKYJ_SBZB", "DELETE FROM JKZB", "DELETE FROM QWT_YKYJ_QNJMXB"})
        cmd->ExecSQL(sql);
    if (auto manager = categoryManager()) {
        manager->ReSet();
        ComPtr<IYKYJDeclareManager> declare;
        manager->GetDeclareManager(declare);
        if (declare) declare->ResetDeclareInfo();
    }
}

ComPtr<IQWT_YKYJ_CategoryManager> ViewsTest::categoryManager() const { return GetYKYJCategoryManager(); }

ComPtr<IQWT_DeclareInfo> ViewsTest::MarkMonth(std::int32_t sbbz) {
    ComPtr<IYKYJDeclareManager> declare;
    categoryManager()->GetDeclareManager(declare);
    ComPtr<IQWT_DeclareInfo> info;
    if (declare) declare->GetDeclareInfo(info);
    EXPECT_TRUE(info);
    if (info) info->SetSBBZ(sbbz);
    return info;
}

std::string ViewsTest::AddWage(const std::string& nsrid, const std::string& name, const std::string& idNumber,
                               const char* sre) {
    ComPtr<INsrItem> payee = AddPayee(nsrid, name, idNumber);
    if (!payee) return {};
    return AddWageOf(payee.get(), nsrid, sre);
}

std::string ViewsTest::AddWageOf(INsrItem* payee, const std::string& nsrid, const char* sre) {
    ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
    categoryManager()->GetGZXJManager(wages);
    if (!wages) {
        ADD_FAILURE() << "no wage manager";
        return {};
    }
    ComPtr<IQWT_YKYJ_TaxItem> record;
    wages->NewTaxItem(record, "0101");
    if (!record) {
        ADD_FAILURE() << "no wage record";
        return {};
    }
    record->SetNSRID(nsrid);
    record->SetNsrItem(payee);
    record->SetSRE(qwt::testsupport::money(sre));
    ComPtr<IQWT_YKYJ_TaxItems> list;
    wages->NewTaxItems(list);
    list->Add(record.get());
    if (wages->SaveObjects(list.get(), "SAVETYPE=INSERT;", nullptr) != 0) {
        ComPtr<IErrorInfo> e;
        wages->GetErrorInfo(e);
        std::string text;
        if (e) e->GetErrorMsg(text);
        ADD_FAILURE() << "wage not saved: " << text;
        return {};
    }
    std::string month = TestEnv::Month;
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(month);
    if (rows("SELECT NSRID FROM QWT_YKYJ_GZXJB WHERE KJYWRID = 12 AND SDYF = '" + month + "' AND NSRID = '" +
             nsrid + "'")
            .size() != 1)
        ADD_FAILURE() << "the wage record of " << nsrid << " is not stored";
    return nsrid;
}

}  // namespace qwt::wagetax::views::test
