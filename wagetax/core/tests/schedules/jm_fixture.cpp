/*
 * Prepares the database and a tax-reduction manager for each test and supplies the rows and
 * objects the tests work on. Payees are enrolled through the base fixture, while income and stored
 * reduction lines are inserted by SQL, so the manager meets them as data it did not write itself.
 * Summaries are built in memory through the manager's own factories. Results come back as plain
 * text and pairs that a test can compare in one expression. The helpers use the connection and the
 * manager that SetUp prepares, so they work only after it has succeeded.
 */
#include "wagetax/core/tests/schedules/jm_fixture.h"

#include <gtest/gtest.h>

#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "wagetax/core/schedules/jm_schema.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

namespace {
// Emptied before and after each test. A table passed to income has to be listed here, or its rows
// stay for the next test.
constexpr const char* kJMFixtureTables[] = {"QWT_YKYJ_JMMXB", "QWT_YKYJ_FGZXJB", "QWT_YKYJ_GZXJB",
                                            "QWT_YKYJ_QNJMXB", "QWT_YKYJ_GRGQJLSRMXB"};

void clearJMTables() {
    // The trigger belongs to the connection and not to a test, so it would go on refusing inserts
    // in later tests. Most tests never create it, hence IF EXISTS.
    exec("DROP TRIGGER IF EXISTS jm_refuse");
    for (const char* table : kJMFixtureTables) exec(Format("DELETE FROM %s", table));
}
}  // namespace

void JMManagerTest::SetUp() {
    RegisterPayeeTest::SetUp();
    // A fatal failure in the base SetUp ends only that function, so it has to be asked for here
    // before db_ is used.
    if (HasFatalFailure()) return;
    EnsureJMSchema(db_.get());
    clearJMTables();
    TestEnv::get().setMonths("202002", kMonth);
    doubles_->declare->sdyf = kMonth;
    // Made last, when tables, months and the declaration double are ready, and new for each test,
    // so no loaded summaries or errors carry over.
    jm_ = makeCom<TQWT_YKYJ_JMXXManager>();
}

void JMManagerTest::TearDown() {
    // The manager is released first, while the database and the base fixture's doubles are still
    // there.
    jm_ = nullptr;
    if (db_) clearJMTables();
    RegisterPayeeTest::TearDown();
}

ComPtr<INsrItem> JMManagerTest::payee(const std::string& nsrid, const std::string& xm, std::int32_t sbfs,
                                      bool disabled) {
    // The last two characters of the id complete the number: PA01 gives one ending in 01. Payees
    // of one test therefore need different endings to get different numbers, and an id shorter
    // than two characters makes substr throw.
    auto p = NewPayee(nsrid, xm, "", "201", "1101011990030700" + nsrid.substr(nsrid.size() - 2));
    p->SetSBFS(sbfs);
    p->SetSFCJ(disabled ? 1 : 0);
    return enrol(p);
}

void JMManagerTest::income(const std::string& table, const std::string& nsrid, const std::string& sdxm,
                           const char* jmse, const char* mssd, const std::string& sdyf) {
    // A table name cannot be bound as a parameter, so it is joined into the text. Every call adds
    // a row: two calls with 300 and 200 for one payee give two rows that the manager has to add up
    // to 500.
    exec("INSERT INTO " + table + " (KJYWRID, NSRID, SDYF, SDXM, KJYF, JMSE, MSSD) VALUES (?, ?, ?, ?, '202002', ?, ?)",
         [&](IDBCommand* c) {
             c->BindInt64(1, TestEnv::AgentId);
             c->BindText(2, nsrid);
             c->BindText(3, sdyf);
             c->BindText(4, sdxm);
             c->BindFloat(5, money(jmse).toDouble());
             c->BindFloat(6, money(mssd).toDouble());
         });
}

void JMManagerTest::storedLine(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs,
                               const std::string& jmsx, const std::string& jmxz, const char* jmje,
                               const std::string& sdyf) {
    // SJLY is always 0 here, which sets these lines apart from the automatically proposed ones,
    // which carry 12.
    exec("INSERT INTO QWT_YKYJ_JMMXB (KJYWRID, NSRID, SDYF, SDXM, JMSX, JMXZ, JMJE, JMFS, SJLY) "
         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
         [&](IDBCommand* c) {
             c->BindInt64(1, TestEnv::AgentId);
             c->BindText(2, nsrid);
             c->BindText(3, sdyf);
             c->BindText(4, sdxm);
             c->BindText(5, jmsx);
             c->BindText(6, jmxz);
             c->BindFloat(7, money(jmje).toDouble());
             c->BindInt64(8, jmfs);
         });
}

std::vector<std::string> JMManagerTest::storedLines() {
    std::vector<std::string> out;
    // Amounts are formatted in the query, so 80.5 reads as 80.50, and the sorting makes the list
    // independent of insertion order. There is no filter on agent or month: every line in the
    // table is returned.
    for (auto& r : rows("SELECT NSRID, SDXM, JMFS, JMSX, JMXZ, printf('%.2f', JMJE) AS JE FROM QWT_YKYJ_JMMXB "
                        "ORDER BY NSRID, SDXM, JMFS, JMSX, JMXZ"))
        out.push_back(r["NSRID"] + "|" + r["SDXM"] + "|" + r["JMFS"] + "|" + r["JMSX"] + "|" + r["JMXZ"] + "|" + r["JE"]);
    return out;
}

void JMManagerTest::refuseItem(const std::string& jmsx) {
    // ABORT undoes only the refused INSERT and leaves earlier ones of the same transaction in
    // place, so a test that finds none of them has seen the manager roll back. The fixed trigger
    // name allows one refused item per test.
    exec("CREATE TEMP TRIGGER jm_refuse BEFORE INSERT ON QWT_YKYJ_JMMXB WHEN NEW.JMSX = '" + jmsx +
         "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
}

ComPtr<IQWT_JMSummary> JMManagerTest::summary(INsrItem* who, const std::string& sdxm, std::int32_t jmfs,
                                                   const char* jmje, std::initializer_list<Line> lines) {
    ComPtr<IQWT_JMSummary> s;
    jm_->NewJMSummary(s);
    std::string nsrid;
    if (who) who->GetNSRID(nsrid);
    s->SetKJYWRID(TestEnv::AgentId);
    s->SetNSRID(nsrid);
    s->SetNsrItem(who);
    s->SetSDYF(kMonth);
    s->SetSDXM(sdxm);
    s->SetJMFS(jmfs);
    // The total is set on its own and not added up from the lines, so a test can build a summary
    // whose lines do not match it.
    s->SetJMJE(money(jmje));
    ComPtr<IQWT_JMItems> items;
    // This is the summary's own list, so the lines added below belong to it without being set
    // back. Without a payee they carry an empty id, like the summary.
    s->GetJMItems(items);
    for (const Line& l : lines) {
        ComPtr<IQWT_JMItem> item;
        jm_->NewJMItem(item);
        item->SetKJYWRID(TestEnv::AgentId);
        item->SetNSRID(nsrid);
        item->SetNsrItem(who);
        item->SetSDYF(kMonth);
        item->SetSDXM(sdxm);
        item->SetJMFS(jmfs);
        item->SetJMSX(l.jmsx);
        item->SetJMXZ(l.jmxz);
        item->SetJMJE(money(l.jmje));
        items->Add(item.get());
    }
    return s;
}

std::pair<std::int32_t, std::string> JMManagerTest::jmError() {
    ComPtr<IErrorInfo> e;
    jm_->GetErrorInfo(e);
    std::string msg;
    e->GetErrorMsg(msg);
    return {e->GetErrorCode(), msg};
}

}  // namespace qwt::wagetax::test
