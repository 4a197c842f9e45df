/*
 * Prepares the database and the objects that the tests of the insurance schedule work on. Setting
 * up empties the two tables and makes a new manager for each test. Rows for premiums and stored
 * lines are written by SQL, past the manager, while lines and summaries are made through it. A
 * test usually enrols a payee, adds a premium and then calls the manager; the remaining helpers
 * read back its lists, its last error and the stored rows.
 */
#include "wagetax/core/tests/schedules/syjkbx_fixture.h"

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "wagetax/core/schedules/syjkbx_schema.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

// Pads n with zeros to 13 digits between "2019" and a closing "1", which makes 4 + 13 + 1 = 18
// characters. For 12 that is 11 zeros before the 12: 201900000000000121.
std::string SyjkbxCode(int n) { return Format("2019%s1", std::string(13 - std::to_string(n).size(), '0') + std::to_string(n)); }

void SyjkbxTest::SetUp() {
    RegisterPayeeTest::SetUp();
    // A fatal failure in the base's SetUp returns here as usual, so it has to be asked for before
    // the database is used.
    if (HasFatalFailure()) return;
    EnsureSyjkbxSchema(db_.get());
    exec("DELETE FROM QWT_YKYJ_SYJKBXMXB");
    exec("DELETE FROM QWT_YKYJ_QNJMXB");
    exec("DROP TRIGGER IF EXISTS syjkbx_refuse");
    schedule_ = makeCom<TQWT_YKYJ_SYJKBXManager>();
}

void SyjkbxTest::TearDown() {
    // TearDown also runs after a failed SetUp, when there may be no database to clean.
    if (db_) {
        // The trigger goes before the deletes, so one that a test left behind cannot interfere
        // with them.
        exec("DROP TRIGGER IF EXISTS syjkbx_refuse");
        exec("DELETE FROM QWT_YKYJ_SYJKBXMXB");
        exec("DELETE FROM QWT_YKYJ_QNJMXB");
    }
    RegisterPayeeTest::TearDown();
}

std::string SyjkbxTest::documentNumber(const std::string& nsrid) {
    // Takes the last two characters of the id, which must have at least two. Ids that end alike
    // get the same number, so the payees of one test need different endings.
    return "1101011990030700" + nsrid.substr(nsrid.size() - 2);
}

ComPtr<INsrItem> SyjkbxTest::payee(const std::string& nsrid, const std::string& xm, std::int32_t sbfs) {
    auto p = NewPayee(nsrid, xm, "", "201", documentNumber(nsrid));
    p->SetSBFS(sbfs);
    p->SetNSRZT(0);
    return enrol(p);
}

void SyjkbxTest::premium(const std::string& nsrid, const char* amount, const std::string& sdyf,
                         const std::string& table) {
    // The table name is joined into the text because SQL cannot bind an identifier; the values are
    // bound.
    exec("INSERT INTO " + table + " (KJYWRID, NSRID, SDYF, SDXM, KJYF, SRE, SYJKBX) VALUES (?, ?, ?, '0101', '201902', 5000, ?)",
         [&](IDBCommand* c) {
             c->BindInt64(1, TestEnv::AgentId);
             c->BindText(2, nsrid);
             c->BindText(3, sdyf);
             c->BindFloat(4, money(amount).toDouble());
         });
}

void SyjkbxTest::stored(const std::string& nsrid, const std::string& sdyf, const std::string& code,
                        const char* bqkcje) {
    // The effective date 2018-06-01 differs from the 2019-01-01 of line(), so a test can tell a
    // stored line from one made in memory.
    exec("INSERT INTO QWT_YKYJ_SYJKBXMXB (KJYWRID, SYSBM, SDYF, NSRID, QSRQ, ZZRQ, BZ, NDBF, YDBF, BQKCJE, BDSXRQ, "
         "SJLY, LSID) VALUES (?, ?, ?, ?, '', '', '', 2400, 200, ?, '2018-06-01', 0, '')",
         [&](IDBCommand* c) {
             c->BindInt64(1, TestEnv::AgentId);
             c->BindText(2, code);
             c->BindText(3, sdyf);
             c->BindText(4, nsrid);
             c->BindFloat(5, money(bqkcje).toDouble());
         });
}

// The line belongs to no list and is not stored until the test adds or saves it.
ComPtr<IQWT_YKYJ_SYJKBXItem> SyjkbxTest::line(INsrItem* p, const std::string& code, const char* bqkcje) {
    ComPtr<IQWT_YKYJ_SYJKBXItem> l;
    schedule_->NewItem(l);
    l->SetNsrItem(p);
    l->SetSYSBM(code);
    l->SetBDSXRQ(encodeDate(2019, 1, 1));
    l->SetNDBF(money("2400"));
    l->SetYDBF(money("200"));
    l->SetBQKCJE(money(bqkcje));
    return l;
}

ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> SyjkbxTest::summary(INsrItem* p, const char* bxhj,
                                                        std::initializer_list<IQWT_YKYJ_SYJKBXItem*> lines) {
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> s;
    schedule_->NewSummaryItem(s);
    s->SetNsrItem(p);
    // The total is set as given and not computed from the lines, so a test can make the two
    // disagree.
    s->SetBXHJ(money(bxhj));
    ComPtr<IQWT_YKYJ_SYJKBXItems> items;
    s->GetItems(items);
    for (auto* l : lines) items->Add(l);
    return s;
}

ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> SyjkbxTest::premiumOf(const std::string& nsrid) {
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> list;
    schedule_->GetSYJKBXSummarys(list);
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> s;
    list->FindByNSRID(nsrid, s);
    return s;
}

ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> SyjkbxTest::otherOf(const std::string& nsrid) {
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> list;
    schedule_->GetOtherSummarys(list);
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> s;
    list->FindByNSRID(nsrid, s);
    return s;
}

int SyjkbxTest::lineCount(IQWT_YKYJ_SYJKBXSummaryItem* s) {
    ComPtr<IQWT_YKYJ_SYJKBXItems> items;
    s->GetItems(items);
    return items->GetCount();
}

// Reads the state left by the manager's latest call, so ask before calling it again. The message
// is not always an error: an import puts the path of its log there, with code 2.
std::pair<std::int32_t, std::string> SyjkbxTest::managerError() {
    ComPtr<IErrorInfo> e;
    schedule_->GetErrorInfo(e);
    std::string msg;
    e->GetErrorMsg(msg);
    return {e->GetErrorCode(), msg};
}

std::vector<std::string> SyjkbxTest::storedLines() {
    std::vector<std::string> out;
    // The amount is formatted in SQL to two places and the rows are ordered, so tests can compare
    // whole texts.
    for (auto& r : rows("SELECT NSRID, SDYF, SYSBM, printf('%.2f', BQKCJE) AS J FROM QWT_YKYJ_SYJKBXMXB "
                        "ORDER BY NSRID, SDYF, SYSBM"))
        out.push_back(r["NSRID"] + " " + r["SDYF"] + " " + r["SYSBM"] + " " + r["J"]);
    return out;
}

}  // namespace qwt::wagetax::test
