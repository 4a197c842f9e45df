// The start-up repairs the item managers own and the figures they read for the views: the bonus
// rows' disallowed deductions, the donations of prepaid labour, author's and royalty income, the
// agent's annuity count and one continuous-labour row's amounts; the yearly basic-deduction
// remark of the wage and labour rows.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/declare_schema.h"
#include "kernel/intf/itemrepairs.h"
#include "wagetax/core/managers/gzxj_manager.h"
#include "wagetax/core/managers/lwbc_accumulate.h"
#include "wagetax/core/managers/lwbc_manager.h"
#include "wagetax/core/managers/njlq_manager.h"
#include "wagetax/core/managers/qnj_manager.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/tests/support/fakes.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::QueryRows;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TextRow;

namespace repair_cases {  // named: batched compilation puts other files beside this one

// Every table the tests below insert into. A test that seeds a further table has to add it here,
// or its rows will still be there for the next test.
constexpr const char* kRepairTables[] = {"QWT_YKYJ_QNJMXB", "QWT_YKYJ_FGZXJB", "QWT_YKYJ_NJLQMXB", "QWT_YKYJ_SBZB",
                                         "QWT_YKYJ_GZXJB"};

// Each test starts from empty tables, seeds rows with SQL, calls one manager and then reads the
// rows back with SQL, so what is checked is the stored result and not the manager's own view of
// it. RemarkRepairTest builds on the same set-up and clean-up.
class RepairTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        db_ = TestEnv::get().db();
        ASSERT_TRUE(db_);
        EnsureWagetaxSchema(db_.get());
        EnsureDeclareSchema(db_.get());
        // Runs after the schema calls because it deletes from tables they ensure. Cleaning here as
        // well as in TearDown also removes rows left by a run that was cut short.
        clean();
        doubles_ = std::make_unique<ManagerDoubles>();
    }
    void TearDown() override {
        // db_ is null when SetUp ended before fetching the database; TearDown is still called
        // then.
        if (db_) clean();
    }
    void clean() {
        for (const char* table : kRepairTables) exec(std::string("DELETE FROM ") + table);
    }
    // Column values are pasted into the statement as SQL text: numbers go in bare, as in {"NJ",
    // "100"}, while text must bring its own quotes, as remark() does for WYID and BZ. Columns that
    // are not named get the table's default.
    void seed(const std::string& table, std::int32_t agent, const std::string& sdyf, const std::string& nsrid,
              const std::string& sdxm, const std::map<std::string, std::string>& columns) {
        std::string names = "KJYWRID, SDYF, NSRID, SDXM", values = Format("%d, '%s', '%s', '%s'", agent, sdyf, nsrid, sdxm);
        for (const auto& [name, value] : columns) {
            names += ", " + name;
            values += ", " + value;
        }
        exec(Format("INSERT INTO %s (%s) VALUES (%s)", table, names, values));
    }
    // One return with SBCS 1 and SBBZ 2 is what makes a month count as declared for the repairs.
    // It is always entered for the test agent, so other agents' months stay undeclared.
    void declared(const std::string& sdyf) {
        exec(Format("INSERT INTO QWT_YKYJ_SBZB (KJYWRID, SDYF, SBCS, SBBZ) VALUES (%d, '%s', 1, 2)", TestEnv::AgentId,
                    sdyf));
    }
    // Looks up by payee and month only, not by agent or item, so a test must give each row it
    // reads back its own NSRID within a month. Finding no row or several is reported as a failure
    // without ending the test, and with no row an empty one is returned.
    TextRow row(const std::string& table, const std::string& nsrid, const std::string& sdyf = "201901") {
        auto found = QueryRows(db_.get(), Format("SELECT * FROM %s WHERE NSRID='%s' AND SDYF='%s'", table, nsrid, sdyf));
        EXPECT_EQ(found.size(), 1u) << table << " " << nsrid;
        return found.empty() ? TextRow{} : found[0];
    }

    ComPtr<IDBMechanism> db_;
    std::unique_ptr<ManagerDoubles> doubles_;
};

// Amounts as stored ("100" and "100.0" alike).
Currency stored(const TextRow& r, const char* column) {
    // A missing column or text that does not parse reads as zero, so a misspelt column name would
    // satisfy a check for zero.
    auto it = r.find(column);
    return it == r.end() ? Currency() : Currency::parse(it->second).value_or(Currency());
}

TEST_F(RepairTest, BonusRowsLoseAnnuityAndInsurancesOnceAndDeclaredMonthsStay) {
    // The annuity and the two insurances add up to 100 + 20 + 30 = 150. The repair takes that sum
    // off both totals, so BQQTKCHJ goes from 200 to 50 and KCJJCHJ from 250 to 100.
    const std::map<std::string, std::string> dirty{{"NJ", "100"},       {"SYJKBX", "20"},    {"SYYLBX", "30"},
                                                   {"BQQTKCHJ", "200"}, {"KCJJCHJ", "250"}, {"GXBZ", "0"}};
    seed("QWT_YKYJ_QNJMXB", TestEnv::AgentId, "201901", "P1", "0103", dirty);
    // Has a total but no annuity or insurances, so there is nothing to take out; its GXBZ must
    // stay 0 and it is not counted.
    seed("QWT_YKYJ_QNJMXB", TestEnv::AgentId, "201901", "P2", "0103", {{"NJ", "0"}, {"BQQTKCHJ", "50"}, {"GXBZ", "0"}});
    seed("QWT_YKYJ_QNJMXB", TestEnv::AgentId, "201812", "P3", "0103", dirty);  // a declared month
    seed("QWT_YKYJ_QNJMXB", TestEnv::AgentId + 1, "201901", "P4", "0103", dirty);  // another agent's
    declared("201812");
    auto bonus = makeCom<TQWT_YKYJ_TaxItemManagerQNJ>();
    std::int32_t cleared = -1;
    ASSERT_EQ(bonus->ClearPreBonusDeductions(cleared), 0);
    // Only P1 qualifies: P2 has nothing to remove, P3 lies in a declared month and P4 belongs to
    // another agent.
    EXPECT_EQ(cleared, 1);
    const auto p1 = row("QWT_YKYJ_QNJMXB", "P1");
    EXPECT_EQ(stored(p1, "BQQTKCHJ"), money("50"));
    EXPECT_EQ(stored(p1, "KCJJCHJ"), money("100"));
    EXPECT_EQ(stored(p1, "NJ"), Currency());
    EXPECT_EQ(stored(p1, "SYJKBX"), Currency());
    EXPECT_EQ(stored(p1, "SYYLBX"), Currency());
    // A repaired row also has its GXBZ changed from 0 to 1.
    EXPECT_EQ(p1.at("GXBZ"), "1");
    EXPECT_EQ(row("QWT_YKYJ_QNJMXB", "P2").at("GXBZ"), "0");
    EXPECT_EQ(stored(row("QWT_YKYJ_QNJMXB", "P3", "201812"), "NJ"), money("100"));
    EXPECT_EQ(stored(row("QWT_YKYJ_QNJMXB", "P4"), "NJ"), money("100"));
    // Run again: nothing left to repair, so no notice is due.
    ASSERT_EQ(bonus->ClearPreBonusDeductions(cleared), 0);
    // The first run set the three amounts to zero, so P1 no longer qualifies. Without that, a
    // second run would subtract the 150 again.
    EXPECT_EQ(cleared, 0);
}

TEST_F(RepairTest, PrepaidItemsLoseDonationsOfTheMonthOnly) {
    // One row for each item code the repair covers, with the code built into the payee number so
    // that row() can find each of them.
    for (const char* code : {"0401", "0402", "0403", "0499", "0501", "0601"})
        seed("QWT_YKYJ_FGZXJB", TestEnv::AgentId, "201901", std::string("P") + code, code,
             {{"ZYKCDJZE", "10"}, {"GXBZ", "0"}});
    seed("QWT_YKYJ_FGZXJB", TestEnv::AgentId, "201901", "PX", "0489", {{"ZYKCDJZE", "10"}, {"GXBZ", "0"}});
    // The same payee and item as one of the rows above but a month earlier, which shows that the
    // month passed to the call limits the repair.
    seed("QWT_YKYJ_FGZXJB", TestEnv::AgentId, "201812", "P0401", "0401", {{"ZYKCDJZE", "10"}, {"GXBZ", "0"}});
    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    std::int32_t cleared = -1;
    ASSERT_EQ(labour->ClearDonationDeductions("201901", cleared), 0);
    // The six listed codes in 201901; PX and the 201812 row are left out.
    EXPECT_EQ(cleared, 6);
    for (const char* code : {"0401", "0402", "0403", "0499", "0501", "0601"}) {
        const auto r = row("QWT_YKYJ_FGZXJB", std::string("P") + code);
        EXPECT_EQ(stored(r, "ZYKCDJZE"), Currency()) << code;
        EXPECT_EQ(r.at("GXBZ"), "1") << code;
    }
    EXPECT_EQ(stored(row("QWT_YKYJ_FGZXJB", "PX"), "ZYKCDJZE"), money("10"));  // not one of the six items
    EXPECT_EQ(stored(row("QWT_YKYJ_FGZXJB", "P0401", "201812"), "ZYKCDJZE"), money("10"));
    // A declared month stays as it was sent.
    seed("QWT_YKYJ_FGZXJB", TestEnv::AgentId, "201812", "P0501", "0501", {{"ZYKCDJZE", "10"}});
    // Two rows of 201812 still carry a donation of 10 at this point, P0401 and P0501, so the 0
    // below comes from the declaration and not from a lack of rows.
    declared("201812");
    ASSERT_EQ(labour->ClearDonationDeductions("201812", cleared), 0);
    EXPECT_EQ(cleared, 0);
}

TEST_F(RepairTest, AFailedRepairChangesNothingAndSaysWhy) {
    seed("QWT_YKYJ_FGZXJB", TestEnv::AgentId, "201901", "P1", "0401", {{"ZYKCDJZE", "10"}, {"GXBZ", "0"}});
    // Without a WHEN clause the trigger refuses every update of the table, so the repair fails at
    // its first row.
    exec("CREATE TRIGGER repair_refuse BEFORE UPDATE ON QWT_YKYJ_FGZXJB BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    std::int32_t cleared = 0;
    const std::int32_t result = labour->ClearDonationDeductions("201901", cleared);
    // Dropped ahead of the checks so that it cannot stay behind in the shared database and break
    // the tests that follow.
    exec("DROP TRIGGER IF EXISTS repair_refuse");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(cleared, 0);
    ComPtr<IErrorInfo> error;
    labour->GetErrorInfo(error);
    std::string msg;
    error->GetErrorMsg(msg);
    // The common text, then the database's own reason.
    EXPECT_EQ(msg, "执行数据库操作失败，请联系主管税务机关。原因：refused");
    EXPECT_EQ(stored(row("QWT_YKYJ_FGZXJB", "P1"), "ZYKCDJZE"), money("10"));
}

TEST_F(RepairTest, AnnuityRecordsAreCountedForTheAgentInEveryMonth) {
    auto annuity = makeCom<TQWT_YKYJ_TaxItemManagerNJLQ>();
    // An empty table gives 0. The count is the return value itself here, not an out parameter
    // beside a result code.
    EXPECT_EQ(annuity->CountAgentRecords(), 0);
    seed("QWT_YKYJ_NJLQMXB", TestEnv::AgentId, "201901", "P1", "0110", {});
    seed("QWT_YKYJ_NJLQMXB", TestEnv::AgentId, "201811", "P2", "0110", {});
    seed("QWT_YKYJ_NJLQMXB", TestEnv::AgentId + 1, "201901", "P3", "0110", {});
    // P1 and P2 are in different months and both count; P3 belongs to another agent.
    EXPECT_EQ(annuity->CountAgentRecords(), 2);
}

TEST_F(RepairTest, ContinuousLabourAmountsOfExactlyOneRow) {
    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerAccumulateLWBC>();
    // Filled with a dummy text so that the check for "" proves the call empties it when no row is
    // found.
    std::string amounts = "x";
    EXPECT_EQ(labour->GetMonthAmounts("201901", "0402", "P1", amounts), 0);
    EXPECT_EQ(amounts, "");
    seed("QWT_YKYJ_FGZXJB", TestEnv::AgentId, "201901", "P1", "0402",
         {{"SRE", "1000.5"}, {"FY", "200.1"}, {"ZYCB", "200.1"}, {"JMSE", "3"}});
    // Here the result is the number of rows used, 1 for success and 0 for none, unlike the
    // repairs, where 0 means success.
    ASSERT_EQ(labour->GetMonthAmounts("201901", "0402", "P1", amounts), 1);
    // Amounts come back as NAME=value; pairs with four decimals, so 1000.5 is written 1000.5000.
    // Searching for each pair leaves their order open.
    EXPECT_NE(amounts.find("SRE=1000.5000;"), std::string::npos) << amounts;
    EXPECT_NE(amounts.find("FY=200.1000;"), std::string::npos) << amounts;
    EXPECT_NE(amounts.find("ZYCB=200.1000;"), std::string::npos) << amounts;
    EXPECT_NE(amounts.find("JMSE=3.0000;"), std::string::npos) << amounts;
    // JCFY was not seeded, yet it is listed, as zero.
    EXPECT_NE(amounts.find("JCFY=0.0000;"), std::string::npos) << amounts;
    // Two rows of the payee's item and month are not one month's figures.
    seed("QWT_YKYJ_FGZXJB", TestEnv::AgentId, "201901", "P1", "0402", {{"SRE", "1"}});
    // The second row has the same agent, month, payee and item, so the lookup now finds two and
    // gives 0, as it does for none.
    EXPECT_EQ(labour->GetMonthAmounts("201901", "0402", "P1", amounts), 0);
}

// The old phrase is not part of the new one, so text that has been rewritten is not matched again
// on the next run.
constexpr const char* kOldRemark = "上年各月均有申报且收入不超过6万元";
constexpr const char* kNewRemark = "上年各月均有申报且全年收入不超过6万元";

// Asks the manager for its remark repair interface. The returned pointer holds its own reference,
// so it can be used directly in the calling expression; the first test checks that it is not
// empty.
ComPtr<IYKYJRemarkRepair> RemarkRepairOf(IInterface* manager) {
    ComPtr<IYKYJRemarkRepair> repair;
    manager->QueryInterface(IYKYJRemarkRepair::IID, repair.putVoid());
    return repair;
}

// The remark of one row, keyed by its WYID, as "WYID|BZ" in WYID order over both tables.
class RemarkRepairTest : public RepairTest {
protected:
    // Adds the SQL quotes that seed() expects around text values. Payee and item are fixed, so
    // WYID is what identifies a row.
    void remark(const char* table, std::int32_t agent, const char* month, const char* wyid, const std::string& text) {
        seed(table, agent, month, "P1", "0101", {{"WYID", "'" + std::string(wyid) + "'"}, {"BZ", "'" + text + "'"}});
    }
    // Sorting by the first column puts the rows of both tables in one WYID order, which makes W7
    // the last entry although it comes from the other table.
    std::vector<std::string> remarks() {
        std::vector<std::string> out;
        for (const auto& r : QueryRows(db_.get(), "SELECT WYID, BZ FROM QWT_YKYJ_GZXJB UNION ALL "
                                                  "SELECT WYID, BZ FROM QWT_YKYJ_FGZXJB ORDER BY 1"))
            out.push_back(r.at("WYID") + "|" + r.at("BZ"));
        return out;
    }
};

// The agent's undeclared months after 2020 get the new phrase (every occurrence); earlier months,
// declared months, other agents' rows and the other manager's table keep theirs.
TEST_F(RemarkRepairTest, RewritesTheRemarkOfTheAgentsUndeclaredMonths) {
    const std::int32_t agent = TestEnv::AgentId;
    // Two occurrences in one remark: both must be replaced, but the row counts once.
    remark("QWT_YKYJ_GZXJB", agent, "202101", "W1", std::string(kOldRemark) + "；" + kOldRemark);
    remark("QWT_YKYJ_GZXJB", agent, "202012", "W2", kOldRemark);
    remark("QWT_YKYJ_GZXJB", agent, "202102", "W3", kOldRemark);      // declared
    remark("QWT_YKYJ_GZXJB", agent + 1, "202102", "W4", kOldRemark);  // another agent
    remark("QWT_YKYJ_GZXJB", agent, "202103", "W5", kOldRemark);      // an amendment is being prepared
    remark("QWT_YKYJ_GZXJB", agent, "202101", "W6", "其他备注");
    remark("QWT_YKYJ_FGZXJB", agent, "202101", "W7", kOldRemark);
    declared("202102");
    // The first return of 202103 was declared, but a second with SBBZ 0 follows. The latest return
    // decides, so the month is open and W5 changes.
    exec(Format("INSERT INTO QWT_YKYJ_SBZB (KJYWRID, SDYF, SBCS, SBBZ) VALUES (%d, '202103', 1, 2), "
                "(%d, '202103', 2, 0)",
                agent, agent));
    auto wages = makeCom<TQWT_YKYJ_TaxItemManagerGZXJ>();
    // The cast picks one interface of the manager, through which it is passed on as an IInterface.
    auto repair = RemarkRepairOf(static_cast<IQWT_YKYJ_TaxItemManagerGZXJ*>(wages.get()));
    ASSERT_TRUE(repair);
    std::int32_t changed = -1;
    ASSERT_EQ(repair->RewriteRemark(kOldRemark, kNewRemark, nullptr, changed), 0);
    // W1 and W5. The others fail on month (W2), declaration (W3), agent (W4), text (W6) or table
    // (W7).
    EXPECT_EQ(changed, 2);
    const std::string old = kOldRemark, fresh = kNewRemark;
    EXPECT_EQ(remarks(), (std::vector<std::string>{"W1|" + fresh + "；" + fresh, "W2|" + old, "W3|" + old,
                                                    "W4|" + old, "W5|" + fresh, "W6|其他备注", "W7|" + old}));
    ASSERT_EQ(repair->RewriteRemark(kOldRemark, kNewRemark, nullptr, changed), 0);
    EXPECT_EQ(changed, 0);

    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    ASSERT_EQ(RemarkRepairOf(static_cast<IQWT_YKYJ_TaxItemManagerLWBC*>(labour.get()))
                  ->RewriteRemark(kOldRemark, kNewRemark, nullptr, changed),
              0);
    // The wage manager left W7 alone; the labour manager, whose table it is in, rewrites just that
    // row.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(remarks().back(), "W7|" + fresh);
}

// "%" in the phrase is taken literally, not as a pattern.
TEST_F(RemarkRepairTest, PhraseIsMatchedLiterally) {
    // As a LIKE pattern the phrase 收入%6万元 would match this remark. The count would then be 1 even
    // if a literal replacement left the text as it was, so both count and text are checked.
    remark("QWT_YKYJ_GZXJB", TestEnv::AgentId, "202101", "W1", "收入不超过6万元");
    auto wages = makeCom<TQWT_YKYJ_TaxItemManagerGZXJ>();
    std::int32_t changed = -1;
    ASSERT_EQ(RemarkRepairOf(static_cast<IQWT_YKYJ_TaxItemManagerGZXJ*>(wages.get()))
                  ->RewriteRemark("收入%6万元", "x", nullptr, changed),
              0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(remarks(), (std::vector<std::string>{"W1|收入不超过6万元"}));
}

// A refused update changes no row and says why.
TEST_F(RemarkRepairTest, ARefusedRewriteChangesNothing) {
    remark("QWT_YKYJ_GZXJB", TestEnv::AgentId, "202101", "W1", kOldRemark);
    remark("QWT_YKYJ_GZXJB", TestEnv::AgentId, "202102", "W2", kOldRemark);
    // W1 may be updated and only W2 is refused, so the final check on W1 shows that the rows are
    // changed together or not at all.
    exec("CREATE TRIGGER remark_refuse BEFORE UPDATE ON QWT_YKYJ_GZXJB WHEN OLD.WYID = 'W2' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto wages = makeCom<TQWT_YKYJ_TaxItemManagerGZXJ>();
    std::int32_t changed = -1;
    const std::int32_t result = RemarkRepairOf(static_cast<IQWT_YKYJ_TaxItemManagerGZXJ*>(wages.get()))
                                    ->RewriteRemark(kOldRemark, kNewRemark, nullptr, changed);
    exec("DROP TRIGGER IF EXISTS remark_refuse");
    EXPECT_EQ(result, -1);
    // Changed from the initial -1, so a failed call also reports a definite count of 0.
    EXPECT_EQ(changed, 0);
    ComPtr<IErrorInfo> error;
    wages->GetErrorInfo(error);
    std::string msg;
    error->GetErrorMsg(msg);
    // Looks only for the trigger's own word, leaving the wording around it open.
    EXPECT_NE(msg.find("refused"), std::string::npos) << msg;
    const std::string old = kOldRemark;
    EXPECT_EQ(remarks(), (std::vector<std::string>{"W1|" + old, "W2|" + old}));
}

}  // namespace repair_cases
}  // namespace qwt::wagetax::test
