/*
 * Builds the surroundings in which the platform pension manager runs against real tables but with
 * a doubled wage manager and UI. SetUp registers the wage double with the category manager and
 * then creates the platform manager. Tests add wage records with wage(), build the chosen records
 * with record() and records(), and hand them to the manager. The deduction comes back through
 * SaveObjects, which writes each amount to the wage table, while result windows collect in the
 * process-wide ZbxUi. The helpers use members that SetUp creates, so they work only after it.
 */
#include "wagetax/core/tests/schedules/zbx_syylbx_fixture.h"

#include "testing/support/checks.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/schedules/zbx_syylbx_items.h"
#include "wagetax/core/schedules/zbx_syylbx_schema.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::TestEnv;

// The call is counted before any failure, so saves also includes refused attempts. A wage record
// without a table row updates nothing and still counts as saved.
std::int32_t ZbxPensionWageManager::SaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options, IProgressView*) {
    ++saves;
    ComPtr<IErrorInfo> error;
    GetErrorInfo(error);
    // The option string must match exactly, so a manager asking for another kind of save fails as
    // if failSave were set.
    if (failSave || options != "SAVETYPE=UPDATE;") {
        error->SetError(1, "工资薪金保存失败。");
        return -1;
    }
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        items->GetTaxItem(i, r);
        std::string nsrid, syylbx;
        r->GetNSRID(nsrid);
        r->GetPropValueByName("BQQTKC.SYYLBX", syylbx);
        exec("UPDATE QWT_YKYJ_GZXJB SET SYYLBX=? WHERE KJYWRID=? AND NSRID=? AND SDYF=? AND SDXM='0101'",
             [&](IDBCommand* c) {
                 c->BindText(1, syylbx);
                 c->BindInt64(2, TestEnv::AgentId);
                 c->BindText(3, nsrid);
                 c->BindText(4, TestEnv::Month);
             });
    }
    return 0;
}

// Created and registered once, on first use. detach() gives up the reference without releasing it,
// so the object lasts for the whole process; what it has collected carries over between tests
// until SetUp clears it.
ZbxUi& ZbxUi::get() {
    static ZbxUi* ui = [] {
        auto u = makeCom<ZbxUi>();
        GetServiceFactory()->RegisterNamedService(IUIService::IID, "Default", static_cast<IUIService*>(u.get()));
        return u.detach();
    }();
    return *ui;
}

void ZbxSyylbxTest::SetUp() {
    SyylbxTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the code below would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    ZbxUi::get().results.clear();
    ZbxUi::get().infos.clear();
    // The schema comes first, as the DELETE needs the table. The DELETE has no agent filter
    // because tests also store rows of other agents.
    EnsureZbxSyylbxSchema(db_.get());
    exec("DELETE FROM QWT_YKYJ_SYYLBXMXB_ZBX");
    wages_ = makeCom<ZbxPensionWageManager>();
    wages_->tableName = "QWT_YKYJ_GZXJB";
    wages_->caption = "正常工资薪金";
    SetManagerConstructor(YkyjManagerKind::GZXJ, handOut(wages_));
    zbx_ = makeCom<TQWT_YKYJ_ZBXSYYLBXManager>();
}

// db_ may be null when SetUp failed early. The rows go before the base teardown, while the
// connection is still held.
void ZbxSyylbxTest::TearDown() {
    if (db_) {
        exec("DELETE FROM QWT_YKYJ_SYYLBXMXB_ZBX");
        exec("DELETE FROM QWT_NSRJCXXZB WHERE NSRID LIKE 'ZBX%'");
    }
    SyylbxTest::TearDown();
}

// With stored set to false only the object in memory is made, which lets a test give one payee
// several records over a single table row. The records list keeps a reference too, so callers may
// ignore the result.
ComPtr<TQWT_YKYJ_TaxItemGZXJ> ZbxSyylbxTest::wage(INsrItem* payee, const char* sre, bool stored) {
    auto r = makeCom<TQWT_YKYJ_TaxItemGZXJ>();
    std::string nsrid;
    payee->GetNSRID(nsrid);
    r->SetKJYWRID(TestEnv::AgentId);
    r->SetNSRID(nsrid);
    r->SetNsrItem(payee);
    r->SetSDYF(TestEnv::Month);
    r->SetSDXM("0101");
    r->SetSRE(money(sre));
    if (stored) income("QWT_YKYJ_GZXJB", nsrid, "0", sre);
    wages_->records.push_back(ComPtr<IQWT_YKYJ_TaxItem>(static_cast<IQWT_YKYJ_TaxItem*>(r.get())));
    return r;
}

// The payee id is deliberately left unset; name, document type and number identify the person. The
// one amount fills both YDBF and BQKCJE, so a test that needs them to differ overrides one
// afterwards. The LSID follows the account: ZH001 gives LS-ZH001.
ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> ZbxSyylbxTest::record(INsrItem* payee, const char* bqkcje, const std::string& account,
                                                      const std::string& code) {
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
    zbx_->NewItem(item);
    std::string text;
    payee->GetXM(text);
    item->SetXM(text);
    payee->GetZZLX(text);
    item->SetZZLX(text);
    payee->GetZZHM(text);
    item->SetZZHM(text);
    item->SetSYYLZHBH(account);
    item->SetBSJYM(code);
    item->SetSBKCYF(TestEnv::Month);
    item->SetNDBF(money("9600"));
    item->SetYDBF(money(bqkcje));
    item->SetBQKCJE(money(bqkcje));
    item->SetPushtotaxID("LS-" + account);
    return item;
}

ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> ZbxSyylbxTest::records(std::initializer_list<IQWT_YKYJ_ZBXSYYLBXItem*> list) {
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> items;
    zbx_->NewItems(items);
    for (auto* i : list) items->Add(i);
    return items;
}

ComPtr<IQWT_YKYJ_TaxItems> ZbxSyylbxTest::taxItems(std::initializer_list<IQWT_YKYJ_TaxItem*> list) {
    ComPtr<IQWT_YKYJ_TaxItems> items = makeCom<TQWT_YKYJ_TaxItems>();
    for (auto* r : list) items->AddTaxItem(r);
    return items;
}

// An empty nsrid stores a row whose payee id is still to be found. The document type is always
// '201', so a register entry must carry the same type to match.
void ZbxSyylbxTest::platformRow(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
                                const std::string& account, std::int32_t agent) {
    exec("INSERT INTO QWT_YKYJ_SYYLBXMXB_ZBX (KJYWRID, SDYF, LSID, NSRID, GJ, XM, ZZLX, ZZHM, SYYLZHBH, BSJYM, NDBF, "
         "YDBF, YDPJBF, JFQQ, JFQZ, SBKCYF, BQKCJE, SJXGSJ, BDZT) VALUES (?, ?, 'LS1', ?, 'CHN', ?, '201', ?, ?, "
         "'A1B2', 1234.5, 300, 0, '2019-01-01', '2019-12-31', '201901', 300, '2019-01-02 10:00:00', '01')",
         [&](IDBCommand* c) {
             c->BindInt64(1, agent);
             c->BindText(2, TestEnv::Month);
             c->BindText(3, nsrid);
             c->BindText(4, xm);
             c->BindText(5, zzhm);
             c->BindText(6, account);
         });
}

// Copies code and text out at once. It is meaningful after a successful run too, when the text is
// the deduction report.
std::pair<std::int32_t, std::string> ZbxSyylbxTest::zbxError() {
    ComPtr<IErrorInfo> e;
    zbx_->GetErrorInfo(e);
    std::string msg;
    e->GetErrorMsg(msg);
    return {e->GetErrorCode(), msg};
}

}  // namespace qwt::wagetax::test
