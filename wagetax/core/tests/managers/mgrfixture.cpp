/*
 * Gives the manager tests a cleared wage table, doubles for the managers they work with, and
 * helpers to seed rows, build records and read back errors, log entries and reports. SetUp opens
 * the database and schema first, then installs the doubles, and creates the manager under test
 * last. The payee fixture builds on this by putting payees into the register's own loaded list.
 * That list is shared through the test environment, so teardown takes them out again before the
 * base clears its table.
 */
#include "wagetax/core/tests/managers/mgrfixture.h"

#include <cstdio>
#include <filesystem>

#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/records/taxitems.h"

namespace qwt::wagetax::test {

using qwt::testsupport::error;
using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::QueryRows;
using qwt::testsupport::TestEnv;

std::string ReportHeader(const std::string& caption) {
    const std::string rule(51, '=');
    return rule + "\r\n" + caption + " 保存信息\r\n" + rule + "\r\n";
}

// total is passed in and not added up here, so a test can state it independently of the three
// counts.
std::string ReportFooter(int total, int added, int updated, int deleted) {
    const std::string rule(51, '=');
    return rule + "\r\n" +
           Format("共处理[%d]条信息，其中新增[%d]条，修改[%d]条，删除[%d]条。", total, added, updated, deleted) +
           "\r\n" + rule + "\r\n";
}

void ItemManagerTest::SetUp() {
    QWT_REQUIRE_TESTENV();
    db_ = TestEnv::get().db();
    ASSERT_TRUE(db_);
    EnsureWagetaxSchema(db_.get());
    exec("DROP TRIGGER IF EXISTS wage_refuse");
    exec("DELETE FROM QWT_YKYJ_GZXJB");
    // Remembers where the log ends, so that newLogEntries returns just what the test adds. max
    // over an empty table is NULL, which scalar could not turn into a number, hence the ifnull.
    logMark_ = scalar("SELECT ifnull(max(rowid), 0) FROM RZB");
    doubles_ = std::make_unique<ManagerDoubles>();
    sbcb_ = &SBCBDouble();
    manager_ = makeCom<TestWageManager>();
}

void ItemManagerTest::TearDown() {
    if (!db_) return;
    exec("DROP TRIGGER IF EXISTS wage_refuse");
    exec("DELETE FROM QWT_YKYJ_GZXJB");
}

std::vector<ItemManagerTest::Row> ItemManagerTest::rows(const std::string& sql) { return QueryRows(db_.get(), sql); }

// Reads the first entry of the first row, so the query should select a single numeric column. No
// row at all gives -1, which a count can't be.
std::int64_t ItemManagerTest::scalar(const std::string& sql) {
    auto r = rows(sql);
    return r.empty() ? -1 : std::stoll(r[0].begin()->second);
}

std::vector<std::string> ItemManagerTest::newLogEntries() {
    std::vector<std::string> out;
    for (auto& r : rows(Format("SELECT CZNR FROM RZB WHERE rowid > %d ORDER BY rowid", logMark_)))
        out.push_back(r["CZNR"]);
    return out;
}

// Writes the row by SQL, past the manager, so that a test can start from stored data without
// relying on saving. MSSD and KCJJCHJ get the fixed values 1 and 2.
void ItemManagerTest::seed(const std::string& nsrid, const char* sre, std::int32_t sjly, const std::string& sdyf,
                           const std::string& sdxm) {
    exec("INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, NSRID, SDYF, SDXM, KJYF, SJLY, SRE, MSSD, KCJJCHJ) "
         "VALUES (?, ?, ?, ?, '201902', ?, ?, 1, 2)",
         [&](IDBCommand* c) {
             c->BindInt64(1, TestEnv::AgentId);
             c->BindText(2, nsrid);
             c->BindText(3, sdyf);
             c->BindText(4, sdxm);
             c->BindInt64(5, sjly);
             c->BindFloat(6, money(sre).toDouble());
         });
}

// One transaction and one reused command keep large counts fast. Ids are padded so that text order
// equals number order: i = 3 gives P00003 with an income of 103.
void ItemManagerTest::seedMany(int count, const std::string& sdyf) {
    ASSERT_TRUE(db_->BeginTrans());
    ComPtr<IDBCommand> cmd;
    db_->NewCommand(0, cmd);
    for (int i = 1; i <= count; ++i) {
        cmd->BindInt64(1, TestEnv::AgentId);
        char nsrid[16];
        std::snprintf(nsrid, sizeof nsrid, "P%05d", i);
        cmd->BindText(2, nsrid);
        cmd->BindText(3, sdyf);
        cmd->BindFloat(4, 100.0 + i);
        ASSERT_TRUE(cmd->ExecSQL("INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, NSRID, SDYF, SDXM, KJYF, SRE) "
                                 "VALUES (?, ?, ?, '0101', '201902', ?)"));
    }
    ASSERT_TRUE(db_->CommitTrans());
}

std::int64_t ItemManagerTest::monthRows(const std::string& sdyf) {
    return scalar(Format("SELECT count(*) FROM QWT_YKYJ_GZXJB WHERE KJYWRID=%d AND SDYF='%s'", TestEnv::AgentId, sdyf));
}

ComPtr<IQWT_YKYJ_TaxItem> ItemManagerTest::record(const std::string& nsrid, const char* sre, const std::string& xm) {
    ComPtr<IQWT_YKYJ_TaxItem> r;
    EXPECT_EQ(manager_->NewTaxItem(r, "0101"), 0);
    if (!r) return r;
    r->SetNSRID(nsrid);
    r->SetXM(xm.empty() ? nsrid : xm);
    r->SetSRE(money(sre));
    return r;
}

ComPtr<IQWT_YKYJ_TaxItems> ItemManagerTest::list(std::initializer_list<IQWT_YKYJ_TaxItem*> records) {
    auto l = makeCom<TQWT_YKYJ_TaxItems>();
    l->SetTableName("QWT_YKYJ_GZXJB");
    for (auto* r : records) l->AddTaxItem(r);
    return l;
}

std::pair<std::int32_t, std::string> ItemManagerTest::error() {
    ComPtr<IErrorInfo> e;
    manager_->GetErrorInfo(e);
    std::string msg;
    e->GetErrorMsg(msg);
    return {e->GetErrorCode(), msg};
}

std::string ItemManagerTest::tag(IQWT_YKYJ_TaxItem* r, const char* key) {
    std::string v;
    r->GetTagValue(key, v);
    return v;
}

// For this error code the message holds a path. The length test protects the substr and demands a
// name before the five characters of the ending.
std::string ItemManagerTest::report() {
    auto [code, path] = error();
    EXPECT_EQ(code, kItemMgrReportFile) << path;
    EXPECT_TRUE(path.size() > 5 && path.substr(path.size() - 5) == ".~tmp") << path;
    return LoadFileToString(path);
}

void RegisterPayeeTest::SetUp() {
    ItemManagerTest::SetUp();
    auto register_ = TestEnv::get().payees();
    ASSERT_TRUE(register_);
    // The register is shared between tests, so it is initialised by whichever test comes first.
    if (!register_->IsInitialized()) register_->Init("", 0);
    register_->GetNsrItems(loaded_);
    ASSERT_TRUE(loaded_);
}

void RegisterPayeeTest::TearDown() {
    // Last added first: removing the list's last record keeps its look-up indexes valid.
    for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
        const std::string& id = *it;
        // An id may be gone already, deleted by the test or listed twice in added_ after a second
        // enrol; -1 then skips it.
        const int at = loaded_ ? loaded_->IndexOfNSRID(id) : -1;
        if (at >= 0) loaded_->Delete(at);
    }
    ItemManagerTest::TearDown();
}

// Replaces a payee with the same id, so the list never holds two for one enrolled id. The id is
// noted for teardown, and the same object is returned for further changes.
ComPtr<INsrItem> RegisterPayeeTest::enrol(ComPtr<INsrItem> payee) {
    std::string nsrid;
    payee->GetNSRID(nsrid);
    const int at = loaded_->IndexOfNSRID(nsrid);
    if (at >= 0) loaded_->Delete(at);
    loaded_->AddNsr(payee.get());
    added_.push_back(nsrid);
    return payee;
}

}  // namespace qwt::wagetax::test
