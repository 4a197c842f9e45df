// The item managers' start-up remark repair: the current agent's undeclared months after 2020 in
// the manager's own table, every occurrence of the old phrase, one transaction.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/intf/itemrepairs.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/managers/gzxj_manager.h"
#include "wagetax/core/managers/lwbc_manager.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/tests/support/checks.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/tests/support/wtenv.h"

namespace qwt::wagetax::test {
namespace remark_repair_cases {  // named: batched compilation puts other files beside this one

// The old phrase does not occur inside the new one, which has 全年 before 收入. A rewritten remark
// therefore no longer matches, and a second run can report 0 rows.
constexpr const char* kOld = "上年各月均有申报且收入不超过6万元";
constexpr const char* kNew = "上年各月均有申报且全年收入不超过6万元";

// The tests share one environment database, so the three tables are emptied before and after each
// test. Rows are inserted and read back with plain SQL, and only the rewrite itself goes through a
// manager.
class RemarkRepairTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_WTENV();
        db_ = WtEnv::get().db();
        ASSERT_TRUE(db_);
        EnsureWagetaxSchema(db_.get());
        EnsureDeclareSchema(db_.get());
        // Must follow both schema calls, because the DELETEs need the tables to exist.
        clean();
        doubles_ = std::make_unique<ManagerDoubles>();
    }
    void TearDown() override {
        // googletest runs TearDown even when SetUp stopped early, and db_ is still null if that
        // happened before it was assigned.
        if (db_) clean();
    }
    void clean() {
        for (const char* table : {"QWT_YKYJ_GZXJB", "QWT_YKYJ_FGZXJB", "QWT_YKYJ_SBZB"})
            exec(std::string("DELETE FROM ") + table);
    }
    // Payee and item are the same for every row, so WYID alone tells rows apart. The remark is
    // placed between SQL quotes unescaped and must not contain a single quote.
    void row(const char* table, std::int32_t agent, const char* month, const char* wyid, const std::string& remark) {
        exec(Format("INSERT INTO %s (KJYWRID, NSRID, SDYF, SDXM, WYID, BZ) VALUES (%d, 'P1', '%s', '0101', '%s', '%s')",
                    table, agent, month, wyid, remark));
    }
    // ORDER BY 1 sorts the combined rows of both tables by WYID, so the expected lists can be
    // written as W1, W2 and so on, whichever table a row is in.
    std::vector<std::string> remarks() {
        std::vector<std::string> out;
        for (const auto& r : QueryRows(db_.get(), "SELECT WYID, BZ FROM QWT_YKYJ_GZXJB UNION ALL "
                                                  "SELECT WYID, BZ FROM QWT_YKYJ_FGZXJB ORDER BY 1"))
            out.push_back(r.at("WYID") + "|" + r.at("BZ"));
        return out;
    }

    ComPtr<IDBMechanism> db_;
    std::unique_ptr<ManagerDoubles> doubles_;
};

// Earlier months, months whose latest return is declared, other agents' rows and the other
// manager's table keep their remark.
TEST_F(RemarkRepairTest, RewritesTheRemarkOfTheAgentsUndeclaredMonths) {
    const std::int32_t agent = WtEnv::AgentId;
    row("QWT_YKYJ_GZXJB", agent, "202101", "W1", std::string(kOld) + "；" + kOld);
    row("QWT_YKYJ_GZXJB", agent, "202012", "W2", kOld);
    row("QWT_YKYJ_GZXJB", agent, "202102", "W3", kOld);      // declared
    row("QWT_YKYJ_GZXJB", agent + 1, "202102", "W4", kOld);  // another agent
    row("QWT_YKYJ_GZXJB", agent, "202103", "W5", kOld);      // an amendment is being prepared
    row("QWT_YKYJ_GZXJB", agent, "202101", "W6", "其他备注");
    row("QWT_YKYJ_FGZXJB", agent, "202101", "W7", kOld);
    // 202102 has a single return with SBBZ 2 and counts as declared. 202103 also has one, but its
    // later return (SBCS 2) has SBBZ 0, so the month is open again and W5 is rewritten.
    exec(Format("INSERT INTO QWT_YKYJ_SBZB (KJYWRID, SDYF, SBCS, SBBZ) VALUES (%d, '202102', 1, 2), "
                "(%d, '202103', 1, 2), (%d, '202103', 2, 0)",
                agent, agent, agent));
    auto wages = makeCom<TQWT_YKYJ_TaxItemManagerGZXJ>();
    auto repair = ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ>(wages).as<IYKYJRemarkRepair>();
    ASSERT_TRUE(repair);
    // Starts at -1 so that a call which leaves the count unset cannot pass for one that reports a
    // number.
    std::int32_t changed = -1;
    ASSERT_EQ(repair->RewriteRemark(kOld, kNew, nullptr, changed), 0);
    // Rows are counted, not occurrences: W1 holds the phrase twice and counts once, and W5 is the
    // other row.
    EXPECT_EQ(changed, 2);
    const std::string old = kOld, fresh = kNew;
    EXPECT_EQ(remarks(), (std::vector<std::string>{"W1|" + fresh + "；" + fresh, "W2|" + old, "W3|" + old,
                                                    "W4|" + old, "W5|" + fresh, "W6|其他备注", "W7|" + old}));
    ASSERT_EQ(repair->RewriteRemark(kOld, kNew, nullptr, changed), 0);
    EXPECT_EQ(changed, 0);

    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    // The same call on the labour manager works on QWT_YKYJ_FGZXJB, where W7 is the only row.
    ASSERT_EQ(ComPtr<IQWT_YKYJ_TaxItemManagerLWBC>(labour).as<IYKYJRemarkRepair>()->RewriteRemark(kOld, kNew, nullptr,
                                                                                                   changed),
              0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(remarks().back(), "W7|" + fresh);
}

// "%" and "_" in the phrase are taken literally, not as patterns.
TEST_F(RemarkRepairTest, PhraseIsMatchedLiterally) {
    // Read as a LIKE pattern, 收入%6万元 would match this remark and the row would be counted, so a
    // count of 0 shows a literal match.
    row("QWT_YKYJ_GZXJB", WtEnv::AgentId, "202101", "W1", "收入不超过6万元");
    auto wages = makeCom<TQWT_YKYJ_TaxItemManagerGZXJ>();
    std::int32_t changed = -1;
    ASSERT_EQ(ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ>(wages).as<IYKYJRemarkRepair>()->RewriteRemark(
                  "收入%6万元", "x", nullptr, changed),
              0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(remarks(), (std::vector<std::string>{"W1|收入不超过6万元"}));
}

// A refused update changes no row and says why.
TEST_F(RemarkRepairTest, ARefusedUpdateChangesNothing) {
    row("QWT_YKYJ_GZXJB", WtEnv::AgentId, "202101", "W1", kOld);
    row("QWT_YKYJ_GZXJB", WtEnv::AgentId, "202102", "W2", kOld);
    // Only W2 is refused. W1 is acceptable on its own, so finding it unchanged below shows that
    // the failure of one row undoes the whole repair.
    exec("CREATE TRIGGER remark_refuse BEFORE UPDATE ON QWT_YKYJ_GZXJB WHEN OLD.WYID = 'W2' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto wages = makeCom<TQWT_YKYJ_TaxItemManagerGZXJ>();
    std::int32_t changed = -1;
    const std::int32_t result =
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ>(wages).as<IYKYJRemarkRepair>()->RewriteRemark(kOld, kNew, nullptr, changed);
    // Dropped before any check, since the trigger would otherwise stay in the shared database and
    // refuse updates in later tests.
    exec("DROP TRIGGER IF EXISTS remark_refuse");
    EXPECT_EQ(result, -1);
    // The count is set to 0 on failure too, replacing the -1 it started with.
    EXPECT_EQ(changed, 0);
    ComPtr<IErrorInfo> error;
    wages->GetErrorInfo(error);
    std::string msg;
    error->GetErrorMsg(msg);
    EXPECT_NE(msg.find("refused"), std::string::npos) << msg;
    const std::string old = kOld;
    EXPECT_EQ(remarks(), (std::vector<std::string>{"W1|" + old, "W2|" + old}));
}

}  // namespace remark_repair_cases
}  // namespace qwt::wagetax::test
