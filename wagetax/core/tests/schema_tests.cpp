// The withholding tables' owner: every table it makes that is keyed by the agent is on its list,
// so that a company's removal takes the company's rows from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/db/dbschema.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/company_tables.h"
#include "kernel/tests/support/query_lines.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::QueryRows;
using qwt::testsupport::TestEnv;

namespace {

TEST(WagetaxSchema, EveryTableKeyedByTheAgentIsRegistered) {
    QWT_REQUIRE_TESTENV();
    auto db = TestEnv::get().db();
    ASSERT_TRUE(db);
    EnsureWagetaxSchema(db.get());
    EXPECT_EQ(RecordedSchemaVersion(db.get(), kWagetaxSchemaName), kWagetaxSchemaVersion);
    // The shared database holds other owners' tables and the tests' own: only this owner's count.
    std::vector<std::string> missing;
    for (const auto& table : qwt::test::UnregisteredCompanyTables(db.get()))
        if (startsText(table, "QWT_YKYJ_") || startsText(table, "QWT_ZXFJKC_")) missing.push_back(table);
    EXPECT_TRUE(missing.empty()) << qwt::join(missing, ", ");
    EXPECT_GE(CompanyTables(db.get()).size(), 29u);
}

// The owner's tables ensured as when a file is opened: the last table it makes is set aside, so
// that the owner meets the connection as new, and put back after.
void ensureAsOnOpen(IDBMechanism* db) {
    exec("ALTER TABLE QWT_ZXFJKC_KCJEB RENAME TO QWT_ZXFJKC_KCJEB_SETASIDE");
    EnsureWagetaxSchema(db);
    exec("DROP TABLE QWT_ZXFJKC_KCJEB");
    exec("ALTER TABLE QWT_ZXFJKC_KCJEB_SETASIDE RENAME TO QWT_ZXFJKC_KCJEB");
}

// One payee's wage rows over a year.
std::string payeeYearPlan(IDBMechanism* db) {
    return qwt::test::QueryPlan(db, "SELECT * FROM QWT_YKYJ_GZXJB WHERE KJYWRID = 12 AND NSRID = 'P1' AND "
                                    "SDYF >= '201901' AND SDYF <= '201912'");
}

TEST(WagetaxSchema, ADatabaseOfTheEarlierVersionGainsTheIndexByPayeeAndTheYearOfOnePayeeUsesIt) {
    QWT_REQUIRE_TESTENV();
    auto db = TestEnv::get().db();
    ASSERT_TRUE(db);
    EnsureWagetaxSchema(db.get());
    // A database of version 4: no index by payee.
    exec("DROP INDEX IDX_QWT_YKYJ_GZXJB_PAYEE");
    exec("DROP INDEX IDX_QWT_YKYJ_NTBCMXB_PAYEE");
    RecordSchemaVersion(db.get(), kWagetaxSchemaName, 4);
    EXPECT_EQ(payeeYearPlan(db.get()).find("_PAYEE"), std::string::npos) << "without it the month index serves";
    ensureAsOnOpen(db.get());

    EXPECT_EQ(RecordedSchemaVersion(db.get(), kWagetaxSchemaName), kWagetaxSchemaVersion);
    auto indexes = QueryRows(db.get(), "SELECT name FROM sqlite_master WHERE type = 'index' AND name IN "
                                       "('IDX_QWT_YKYJ_GZXJB_PAYEE', 'IDX_QWT_YKYJ_NTBCMXB_PAYEE')");
    EXPECT_EQ(indexes.size(), 2u);
    const auto plan = payeeYearPlan(db.get());
    EXPECT_NE(plan.find("USING INDEX IDX_QWT_YKYJ_GZXJB_PAYEE (KJYWRID=? AND NSRID=? AND SDYF>? AND SDYF<?)"),
              std::string::npos)
        << plan;
}

// The statements of one month over the equity-incentive results (the calculation's check for
// results, its clean-up, the return's rows) select by agent and month.
constexpr const char* kEquityMonth =
    "SELECT NSRID, SDYF, YBTSE FROM QWT_YKYJ_GRGQJLSRJSB WHERE KJYWRID = 12 AND SDYF = '202603' ORDER BY NSRID";

TEST(WagetaxSchema, ADatabaseOfVersionFiveGainsTheEquityResultsMonthIndexAndAMonthReadsOnlyItsRows) {
    QWT_REQUIRE_TESTENV();
    auto db = TestEnv::get().db();
    ASSERT_TRUE(db);
    EnsureWagetaxSchema(db.get());
    exec("DELETE FROM QWT_YKYJ_GRGQJLSRJSB");
    // The agent's months before and after the one read, and another agent's rows of that month.
    for (const char* row : {"(12, 'Q1', '202602', '0109', 1)", "(12, 'Q1', '202603', '0109', 2)",
                            "(12, 'Q2', '202603', '0109', 3)", "(12, 'Q1', '202604', '0109', 4)",
                            "(13, 'Q1', '202603', '0109', 5)"})
        exec(std::string("INSERT INTO QWT_YKYJ_GRGQJLSRJSB (KJYWRID, NSRID, SDYF, SDXM, YBTSE) VALUES ") + row);
    // A database of version 5: the results keyed by agent, payee and month alone.
    exec("DROP INDEX IDX_QWT_YKYJ_GRGQJLSRJSB_MONTH");
    RecordSchemaVersion(db.get(), kWagetaxSchemaName, 5);
    const std::string before = qwt::test::QueryPlan(db.get(), kEquityMonth);
    EXPECT_NE(before.find("(KJYWRID=?)"), std::string::npos) << "without it every month of the agent is read:\n"
                                                               << before;
    ensureAsOnOpen(db.get());

    EXPECT_EQ(RecordedSchemaVersion(db.get(), kWagetaxSchemaName), kWagetaxSchemaVersion);
    const std::string plan = qwt::test::QueryPlan(db.get(), kEquityMonth);
    EXPECT_NE(plan.find("USING INDEX IDX_QWT_YKYJ_GRGQJLSRJSB_MONTH (KJYWRID=? AND SDYF=?)"), std::string::npos)
        << plan;
    EXPECT_EQ(qwt::test::QueryLines(db.get(), kEquityMonth), (std::vector<std::string>{"Q1|202603|2", "Q2|202603|3"}));
    exec("DELETE FROM QWT_YKYJ_GRGQJLSRJSB");
}

}  // namespace
}  // namespace qwt::wagetax::test
