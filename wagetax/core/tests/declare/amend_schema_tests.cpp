// The amendment backups: every pair's backup has exactly its live table's columns and types, a
// backup made with fewer columns gains what its live table has, a missing one is made again, and
// the backups are registered as keyed by the company.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kernel/db/dbschema.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/amend_schema.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::QueryRows;
using qwt::testsupport::TestEnv;

namespace amend_schema_cases {  // named: batched compilation puts other files beside this one

// "name type" of every column, in the table's order.
std::vector<std::string> columns(const std::string& table) {
    std::vector<std::string> out;
    for (auto& row : QueryRows(TestEnv::get().db().get(), "PRAGMA table_info(" + table + ")"))
        out.push_back(row["name"] + " " + row["type"]);
    return out;
}

std::set<std::string> sorted(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

class AmendSchemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        db_ = TestEnv::get().db();
        EnsureAmendBackupSchema(db_.get());
    }
    void TearDown() override {
        if (TestEnv::get().ok()) EnsureAmendBackupSchema(db_.get());
    }
    ComPtr<IDBMechanism> db_;
};

TEST_F(AmendSchemaTest, EveryBackupHasTheColumnsOfItsLiveTable) {
    ASSERT_EQ(AmendBackupPairs().size(), 29u);
    const auto company = CompanyTables(db_.get());
    for (const auto& pair : AmendBackupPairs()) {
        const auto live = columns(pair.live);
        ASSERT_FALSE(live.empty()) << pair.live;
        EXPECT_EQ(sorted(columns(pair.backup)), sorted(live)) << pair.backup;
        EXPECT_TRUE(std::find(company.begin(), company.end(), pair.backup) != company.end()) << pair.backup;
        EXPECT_EQ(FindAmendPair(pair.live), &pair);
    }
    EXPECT_EQ(FindAmendPair("QWT_YKYJ_GZXJBBG"), nullptr);
    EXPECT_EQ(FindAmendPair("qwt_ykyj_gzxjb"), nullptr) << "names are exact";
    // The four names that end in GB stand as they are.
    EXPECT_STREQ(FindAmendPair("QWT_YKYJ_GZXJJSB")->backup, "QWT_YKYJ_GZXJJSBGB");
    EXPECT_STREQ(FindAmendPair("QWT_YKYJ_QNJMXJSB")->backup, "QWT_YKYJ_QNJMXJSBGB");
}

TEST_F(AmendSchemaTest, ABackupMadeBeforeItsLiveTableGainedColumnsCatchesUpAndAMissingOneIsMadeAgain) {
    // A backup made by an earlier version: two columns only, one row kept.
    exec("DROP TABLE QWT_YKYJ_NTBCJSBBG");
    exec("CREATE TABLE QWT_YKYJ_NTBCJSBBG (KJYWRID INTEGER NOT NULL, SDYF TEXT NOT NULL)");
    exec("INSERT INTO QWT_YKYJ_NTBCJSBBG (KJYWRID, SDYF) VALUES (77, '201903')");
    exec("DROP TABLE QWT_YKYJ_SBCBBG");
    EnsureAmendBackupSchema(db_.get());
    for (const char* live : {"QWT_YKYJ_NTBCJSB", "QWT_YKYJ_SBCB"}) {
        const auto* pair = FindAmendPair(live);
        EXPECT_EQ(sorted(columns(pair->backup)), sorted(columns(pair->live))) << pair->backup;
    }
    auto kept = QueryRows(db_.get(), "SELECT KJYWRID, SDYF, YBTSE FROM QWT_YKYJ_NTBCJSBBG");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["SDYF"], "201903");
    EXPECT_EQ(kept[0]["YBTSE"], "0") << "the added column takes the live table's default";
    exec("DELETE FROM QWT_YKYJ_NTBCJSBBG WHERE KJYWRID = 77");
    // Nothing is due once they agree.
    EnsureAmendBackupSchema(db_.get());
    EXPECT_EQ(sorted(columns("QWT_YKYJ_NTBCJSBBG")), sorted(columns("QWT_YKYJ_NTBCJSB")));
}

}  // namespace amend_schema_cases
}  // namespace qwt::wagetax::test
