/*
 * Sets up the real health and schedule managers around a wage manager double, so that a deduction
 * runs through real code down to the tables. wage() puts one amount in two places, the record held
 * by the double and its row in the wage table; SaveObjects later carries the record's amount into
 * the row. Tests build policies with policy(), pass them to health_, and then read the outcome
 * with managerMessage(), scheduleRows() and wageAmounts(). The last two query the tables directly,
 * so they also show whether a rollback took place.
 */
#include "wagetax/core/tests/schedules/zbx_syjkbx_fixture.h"

#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/schedules/syjkbx_manager.h"
#include "wagetax/core/schedules/syjkbx_schema.h"
#include "wagetax/core/schedules/zbx_syjkbx_items.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

// The condition is made on first use and then kept, so what a caller sets on it is still there
// when it is asked for again.
void ZbxWageManager::GetQueryCondition(ComPtr<IQWT_YKYJ_TaxQueryCondition>& out) {
    if (!condition_) condition_ = NewFakeCondition();
    out = condition_;
}

// The options are recorded before the list is looked at, so even a call with a null list leaves a
// trace. Rows are found by agent, payee and month 201901; two records of one payee therefore write
// to the same rows, and the later record's amount stays.
std::int32_t ZbxWageManager::SaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options, IProgressView*) {
    saveOptions.push_back(options);
    for (int i = 0; items && i < items->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        items->GetTaxItem(i, r);
        std::string nsrid, amount;
        r->GetNSRID(nsrid);
        r->GetPropValueByName("BQQTKC.SYJKBX", amount);
        exec("UPDATE QWT_YKYJ_GZXJB SET SYJKBX = ? WHERE KJYWRID = ? AND NSRID = ? AND SDYF = '201901'",
             [&](IDBCommand* c) {
                 c->BindFloat(1, money(amount.c_str()).toDouble());
                 c->BindInt64(2, TestEnv::AgentId);
                 c->BindText(3, nsrid);
             });
    }
    return 0;
}

void ZbxHealthTest::SetUp() {
    ZbxTest::SetUp();
    if (HasFatalFailure()) return;
    wages_ = makeCom<ZbxWageManager>();
    wages_->tableName = "QWT_YKYJ_GZXJB";
    wages_->caption = "正常工资薪金";
    wages_->itemCode = "0101";
    // The lambda holds the one double made above, so the category manager hands out the object
    // whose records and saveOptions the test can reach. The two constructors below make a new
    // manager on each call instead.
    SetManagerConstructor(YkyjManagerKind::GZXJ,
                          [w = wages_] { return ComPtr<IInterface>(static_cast<IQWT_YKYJ_TaxItemManagerGZXJ*>(w.get())); });
    SetManagerConstructor(YkyjManagerKind::ZBXSYJKBX, [] {
        auto m = makeCom<TQWT_YKYJ_ZBXSYJKBXManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_ZBXSYJKBXManager*>(m.get()));
    });
    SetManagerConstructor(YkyjManagerKind::SYJKBX, [] {
        auto m = makeCom<TQWT_YKYJ_SYJKBXManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_SYJKBXManager*>(m.get()));
    });
    // Drops the category managers built so far, so that the next one is built with the
    // constructors registered above.
    ReleaseCategoryManagers();
    EnsureSyjkbxSchema(db_.get());
    EnsureZbxSyjkbxSchema(db_.get());
    exec("DROP TRIGGER IF EXISTS zbx_refuse");
    exec("DELETE FROM QWT_YKYJ_SYJKBXMXB");
    exec("DELETE FROM QWT_YKYJ_SYJKBXMXB_ZBX");
    // This instance is made directly, not taken from the category manager, and managerMessage()
    // reads the error of this one.
    health_ = makeCom<TQWT_YKYJ_ZBXSYJKBXManager>();
}

void ZbxHealthTest::TearDown() {
    if (db_) {
        exec("DROP TRIGGER IF EXISTS zbx_refuse");
        exec("DELETE FROM QWT_YKYJ_SYJKBXMXB");
        exec("DELETE FROM QWT_YKYJ_SYJKBXMXB_ZBX");
    }
    ZbxTest::TearDown();
}

ComPtr<INsrItem> ZbxHealthTest::person(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
                                       const std::string& gh) {
    auto p = NewPayee(nsrid, xm, gh, "201", zzhm);
    p->SetSBFS(1);
    p->SetNSRZT(0);
    return enrol(p);
}

ComPtr<TQWT_YKYJ_TaxItemGZXJ> ZbxHealthTest::wage(INsrItem* payee, const char* sre, const char* syjkbx) {
    std::string nsrid;
    payee->GetNSRID(nsrid);
    auto r = makeCom<TQWT_YKYJ_TaxItemGZXJ>();
    r->SetKJYWRID(TestEnv::AgentId);
    r->SetSDYF("201901");
    r->SetKJYF("201902");
    r->SetSDXM("0101");
    r->SetSRE(money(sre));
    r->SetNSRID(nsrid);
    r->SetNsrItem(payee);
    r->SetPropValueByName("BQQTKC.SYJKBX", syjkbx);
    // Records pile up in the double with each call; a test that needs a fresh state has to clear
    // wages_->records as well as the table.
    wages_->records.push_back(ComPtr<IQWT_YKYJ_TaxItem>(static_cast<IQWT_YKYJ_TaxItem*>(r.get())));
    exec("INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, NSRID, SDYF, SDXM, KJYF, SRE, SYJKBX) VALUES (?, ?, '201901', "
         "'0101', '201902', ?, ?)",
         [&](IDBCommand* c) {
             c->BindInt64(1, TestEnv::AgentId);
             c->BindText(2, nsrid);
             c->BindFloat(3, money(sre).toDouble());
             c->BindFloat(4, money(syjkbx).toDouble());
         });
    return r;
}

// The premiums fit together, 12 times 200 being 2400, and the name is deliberately not a payee's:
// a policy finds its payee by document, not by name.
ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> ZbxHealthTest::policy(const std::string& zzhm, const std::string& sysbm,
                                                     const char* bqkcje) {
    ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> p;
    health_->NewItem(p);
    p->SetZZLX("201");
    p->SetZZHM(zzhm);
    p->SetXM("投保人");
    p->SetSYSBM(sysbm);
    p->SetBDSXRQ("2019-01-01");
    p->SetNDBF(money("2400"));
    p->SetYDBF(money("200"));
    p->SetBQKCJE(money(bqkcje));
    // The serial number takes the document's last four characters, so a number ending in 0025
    // gives LS-0025. A zzhm shorter than four makes the unsigned subtraction wrap, and substr
    // throws.
    p->SetPushtotaxID("LS-" + zzhm.substr(zzhm.size() - 4));
    return p;
}

// Callers pass pointers taken from temporaries, so the list has to hold its own reference to each
// policy for it to live beyond the call.
ComPtr<IQWT_YKYJ_ZBXSYJKBXItems> ZbxHealthTest::policies(std::initializer_list<IQWT_YKYJ_ZBXSYJKBXItem*> list) {
    ComPtr<IQWT_YKYJ_ZBXSYJKBXItems> items;
    health_->NewItems(items);
    for (auto* p : list) items->Add(p);
    return items;
}

std::string ZbxHealthTest::managerMessage() {
    ComPtr<IErrorInfo> error;
    health_->GetErrorInfo(error);
    std::string text;
    error->GetErrorMsg(text);
    return text;
}

// Amounts are formatted to two decimals in SQL, so the comparison does not depend on how a
// floating-point column prints. Empty dates still leave their separators, which is why an expected
// line can end in two spaces.
std::vector<std::string> ZbxHealthTest::scheduleRows() {
    std::vector<std::string> out;
    for (auto& r : rows("SELECT NSRID, SYSBM, printf('%.2f', BQKCJE) AS B, SJLY, LSID, QSRQ, ZZRQ FROM "
                        "QWT_YKYJ_SYJKBXMXB ORDER BY NSRID, SYSBM"))
        out.push_back(r["NSRID"] + " " + r["SYSBM"] + " " + r["B"] + " " + r["SJLY"] + " " + r["LSID"] + " " +
                      r["QSRQ"] + " " + r["ZZRQ"]);
    return out;
}

std::vector<std::string> ZbxHealthTest::wageAmounts() {
    std::vector<std::string> out;
    for (auto& r : rows("SELECT NSRID, printf('%.2f', SYJKBX) AS S FROM QWT_YKYJ_GZXJB WHERE SDYF = '201901' "
                        "ORDER BY NSRID"))
        out.push_back(r["NSRID"] + " " + r["S"]);
    return out;
}

}  // namespace qwt::wagetax::test
