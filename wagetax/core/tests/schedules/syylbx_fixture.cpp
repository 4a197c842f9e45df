/*
 * Prepares the database, the staff register and a fresh manager for each pension schedule test,
 * and offers helpers to fill and inspect them. Rows are written straight into the tables by SQL,
 * while details and summaries are built in memory through the manager under test. The database and
 * the register's loaded list are shared with other tests, so what a test adds has to be taken out
 * again: the tables are emptied before and after, and the payees are removed by the ids noted when
 * they were added. Payees and rows should be in place before the manager call that is to see them.
 */
#include "wagetax/core/tests/schedules/syylbx_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "testing/support/checks.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/schedules/syylbx_records.h"
#include "wagetax/core/schedules/syylbx_schema.h"

namespace qwt::wagetax::test {

using namespace qwt::testsupport;

namespace {

constexpr const char* kSyylbxIncomeTables[] = {"QWT_YKYJ_GZXJB", "QWT_YKYJ_FGZXJB", "QWT_YKYJ_QNJMXB",
                                         "QWT_YKYJ_JCLDHTYCXBCB", "QWT_YKYJ_NJLQMXB"};

// This runs on both sides of a test, so rows or a refusing trigger left by a run that broke off
// cannot disturb the next one.
void clearSyylbxTables() {
    exec("DROP TRIGGER IF EXISTS syylbx_refuse");
    exec("DELETE FROM QWT_YKYJ_SYYLBXMXB");
    for (const char* table : kSyylbxIncomeTables) exec(std::string("DELETE FROM ") + table);
}

}  // namespace

// A failed assertion leaves this method early with some members still null, and GoogleTest calls
// TearDown even then. TearDown therefore checks the list and the database before using them.
void SyylbxTest::SetUp() {
    QWT_REQUIRE_TESTENV();
    db_ = TestEnv::get().db();
    ASSERT_TRUE(db_);
    EnsureWagetaxSchema(db_.get());
    EnsureSyylbxSchema(db_.get());
    clearSyylbxTables();
    doubles_ = std::make_unique<ManagerDoubles>();
    auto register_ = TestEnv::get().payees();
    ASSERT_TRUE(register_);
    // The register belongs to the environment and outlives the test, so it is initialised only if
    // no earlier test has done so.
    if (!register_->IsInitialized()) register_->Init("", 0);
    register_->GetNsrItems(loaded_);
    ASSERT_TRUE(loaded_);
    manager_ = makeCom<TQWT_YKYJ_SYYLBXManager>();
}

void SyylbxTest::TearDown() {
    // Last added first: removing the list's last record keeps its look-up indexes valid.
    for (auto it = enrolled_.rbegin(); it != enrolled_.rend(); ++it) {
        const std::string& id = *it;
        const int at = loaded_ ? loaded_->IndexOfNSRID(id) : -1;
        // An id is noted once per call of payee, so one enrolled twice comes up twice here. The
        // second time it is no longer found, and the index of -1 must not be passed to Delete.
        if (at >= 0) loaded_->Delete(at);
    }
    if (db_) clearSyylbxTables();
}

ComPtr<INsrItem> SyylbxTest::payee(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
                                   std::int32_t sbfs, std::int32_t agent) {
    auto nsr = NewPayee(nsrid, xm, "", "201", zzhm);
    nsr->SetKJYWRID(agent);
    nsr->SetSBFS(sbfs);
    nsr->SetNSRZT(0);
    // A record with the same id is removed first, so the look-up by id finds the new one and not
    // an older entry.
    const int at = loaded_->IndexOfNSRID(nsrid);
    if (at >= 0) loaded_->Delete(at);
    loaded_->AddNsr(nsr.get());
    enrolled_.push_back(nsrid);
    return nsr;
}

void SyylbxTest::income(const std::string& table, const std::string& nsrid, const char* syylbx, const char* sre,
                        const std::string& sdxm, std::int32_t agent, const std::string& sdyf) {
    // The table name is joined into the text because SQL parameters can stand only for values. The
    // values themselves are bound, with positions counted from 1 in the order of the column list.
    exec("INSERT INTO " + table + " (KJYWRID, NSRID, SDYF, SDXM, SRE, SYYLBX) VALUES (?, ?, ?, ?, ?, ?)",
         [&](IDBCommand* c) {
             c->BindInt64(1, agent);
             c->BindText(2, nsrid);
             c->BindText(3, sdyf);
             c->BindText(4, sdxm);
             c->BindText(5, sre);
             c->BindText(6, syylbx);
         });
}

void SyylbxTest::stored(const std::string& nsrid, const std::string& sdyf, const std::string& account,
                        const char* bqkcje, const char* ydbf, std::int32_t agent, const std::string& code) {
    // The annual premium is fixed at 6000, which fits the default monthly 500 over twelve months.
    // The row's month is bound three times, so the deduction period starts and ends in that same
    // month.
    exec("INSERT INTO QWT_YKYJ_SYYLBXMXB (KJYWRID, NSRID, SDYF, SYYLZHBH, SBKCYF_Q, SBKCYF_Z, BSJYM, NDBF, YDBF, "
         "BQKCJE, SJLY, LSID) VALUES (?, ?, ?, ?, ?, ?, ?, 6000, ?, ?, 3, '')",
         [&](IDBCommand* c) {
             c->BindInt64(1, agent);
             c->BindText(2, nsrid);
             c->BindText(3, sdyf);
             c->BindText(4, account);
             c->BindText(5, sdyf);
             c->BindText(6, sdyf);
             c->BindText(7, code);
             c->BindText(8, ydbf);
             c->BindText(9, bqkcje);
         });
}

std::vector<TextRow> SyylbxTest::rows(const std::string& sql) { return QueryRows(db_.get(), sql); }

std::int64_t SyylbxTest::count(const std::string& where) {
    auto r = rows("SELECT count(*) AS N FROM QWT_YKYJ_SYYLBXMXB WHERE " + where);
    // The answer is -1 when the query yields no row, which keeps that case apart from a true count
    // of 0.
    return r.empty() ? -1 : std::stoll(r[0]["N"]);
}

void SyylbxTest::refuseAccount() {
    // The insert fails inside the database, so a test can make a save break off halfway. ABORT
    // undoes only the refused statement and leaves earlier ones to the code that runs the save.
    exec("CREATE TRIGGER syylbx_refuse BEFORE INSERT ON QWT_YKYJ_SYYLBXMXB WHEN NEW.SYYLZHBH = 'REFUSE' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
}

ComPtr<IQWT_YKYJ_SYYLBXItem> SyylbxTest::detail(INsrItem* nsr, const std::string& account, const char* bqkcje,
                                                const char* ydbf, const std::string& code, const std::string& month) {
    ComPtr<IQWT_YKYJ_SYYLBXItem> row;
    manager_->NewItem(row);
    row->SetNsrItem(nsr);
    row->SetSYYLZHBH(account);
    row->SetBSJYM(code);
    // The month given here has the form 2019-01, unlike the stored rows, which hold 201901.
    row->SetSBKCYF_Q(month);
    row->SetSBKCYF_Z(month);
    row->SetNDBF(money("6000"));
    row->SetYDBF(money(ydbf));
    row->SetBQKCJE(money(bqkcje));
    return row;
}

ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> SyylbxTest::summary(INsrItem* nsr, const char* bxhj, const char* sre,
                                                        std::initializer_list<IQWT_YKYJ_SYYLBXItem*> details) {
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> s;
    manager_->NewSummaryItem(s);
    s->SetNsrItem(nsr);
    s->SetSDYF(TestEnv::Month);
    // The premium total is taken as given and not added up from the details, so a test can make
    // the two disagree.
    s->SetBXHJ(money(bxhj));
    s->SetSRE(money(sre));
    ComPtr<IQWT_YKYJ_SYYLBXItems> list;
    s->GetItems(list);
    for (auto* d : details) list->Add(d);
    return s;
}

ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> SyylbxTest::summaryList() const {
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> list;
    manager_->GetSYYLBXSummarys(list);
    return list;
}

ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> SyylbxTest::summaryOf(IQWT_YKYJ_SYYLBXSummaryItems* list,
                                                          const std::string& nsrid) const {
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> s;
    list->FindByNSRID(nsrid, s);
    return s;
}

std::pair<std::int32_t, std::string> SyylbxTest::error() {
    ComPtr<IErrorInfo> e;
    manager_->GetErrorInfo(e);
    std::string msg;
    e->GetErrorMsg(msg);
    return {e->GetErrorCode(), msg};
}

std::string SyylbxTest::report() {
    auto [code, file] = error();
    EXPECT_EQ(code, 2) << file;
    // Only code 2 comes with a path. For other codes the text is a plain message, so the method
    // returns an empty report and does not try to open it.
    if (code != 2) return {};
    // The report holds personal data of payees, so only the file's owner may read and write it.
    EXPECT_EQ(qwt::test::fileMode(file), 0600);
    return fromGbk(qwt::test::readFile(file));
}


}  // namespace qwt::wagetax::test
