// The one-off repairs: the order they run in and what they ask the tables' owners, their done
// flags, the conditions that skip them, and what a failing owner leaves behind.
#include <filesystem>
#include <fstream>
#include <regex>

#include "kernel/tests/support/log_tail.h"
#include "shell/repairs/repairsteps.h"
#include "shell/repairs/tests/repairs_env.h"

namespace qwt::shell::repairs::test {
namespace {

using DataRepairsTest = RepairsTest;

constexpr const char* kOldRemark = "上年各月均有申报且收入不超过6万元";
constexpr const char* kNewRemark = "上年各月均有申报且全年收入不超过6万元";

// The steps in the order the start runs them.
constexpr bool (*kStartOrder[])(const RepairContext&) = {
    RunDoNsrDataTransfer, RunTBZxfjkcPoXX,     RunRepairZxfjkcZnjyGX, RunUpdateNsrKHYH,
    RunHintAndRepairJKZB, RunUpdateTzggIsRead, RunRepair6WBZ,
};

// One start runs every step once, each asking its owner; the work is kept with the flags, and a
// second start asks nobody.
TEST_F(DataRepairsTest, StepsRunInOrderAndCallTheOwners) {
    agents = {{1, "DJ001"}};
    returns = {"1|L1|X1"};
    std::ofstream(dir + "Misc/HintAndRepairJKZB.txt") << "DJ001=L1=X1\n";
    for (auto run : kStartOrder) EXPECT_TRUE(run(ctx));
    ASSERT_EQ(calls.size(), 8u);
    const std::vector<std::string> expected{
        "transferRegister(201|227,208)",
        "copySpouses(1)",
        "repairChildRelations(201)",
        "convertBankCodes()",
        "resetDeductionFeedback(1|L1|X1)",
        calls[5],  // the present time, checked below
        std::string("rewriteRemark(QWT_YKYJ_GZXJB|") + kOldRemark + "|" + kNewRemark + ")",
        std::string("rewriteRemark(QWT_YKYJ_FGZXJB|") + kOldRemark + "|" + kNewRemark + ")",
    };
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
              std::vector<std::string>(expected.begin(), expected.begin() + 5));
    EXPECT_TRUE(std::regex_match(calls[5], std::regex(R"(markNoticesRead\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\))")))
        << calls[5];
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 6, calls.end()),
              std::vector<std::string>(expected.begin() + 6, expected.end()));
    EXPECT_EQ(keptWork(), calls);
    EXPECT_EQ(ui->messages().size(), 1u);
    for (const char* name : {"NsrDataTransfer", "RepairRQGSForNSR", "TBZxfjkcPoXX", "RepairZxfjkcZnjyGX",
                             "UpdateNsrKHYH", "HintAndRepairJKZB", "UpdateTzggIsRead", "Repair6WBZ"})
        EXPECT_EQ(flag(name), "1") << name;

    calls.clear();
    for (auto run : kStartOrder) EXPECT_TRUE(run(ctx));
    EXPECT_TRUE(calls.empty()) << calls.front();
    EXPECT_EQ(ui->messages().size(), 1u);
}

struct FlagCase {
    bool (*run)(const RepairContext&);
    const char* name;
    const char* kind;
    const char* description;
};

// Each repair writes its flag once, with its kind and description.
TEST_F(DataRepairsTest, EachRepairRecordsItsFlagOnce) {
    std::ofstream(dir + "Misc/HintAndRepairJKZB.txt") << "X=1=2\n";
    const FlagCase cases[] = {
        {RunTBZxfjkcPoXX, "TBZxfjkcPoXX", "Repaired", "同步专项附加扣除配偶信息"},
        {RunRepairZxfjkcZnjyGX, "RepairZxfjkcZnjyGX", "Repaired", "修改专扣子女教育中的关系字段"},
        {RunUpdateNsrKHYH, "UpdateNsrKHYH", "Updated", "更新人员开户银行"},
        {RunHintAndRepairJKZB, "HintAndRepairJKZB", "Hinted", "修复问题39434"},
        {RunUpdateTzggIsRead, "UpdateTzggIsRead", "Updated", "更新上云前通知公告已读标志"},
        {RunRepair6WBZ, "Repair6WBZ", "Repaired", "6万备注修复"},
        {RunDoNsrDataTransfer, "NsrDataTransfer", "Transferred", "人员重构数据迁移"},
        {RunDoNsrDataTransfer, "RepairRQGSForNSR", "Repaired", "人员日期修复"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.run(ctx));
        EXPECT_EQ(rows(std::string("SELECT PZLX, PZMS, PZVALUE, YXBZ FROM USERPZB WHERE KJYWRID = -1 AND PZMC = '") +
                       c.name + "'"),
                  std::vector<std::string>{std::string(c.kind) + "|" + c.description + "|1|1"});
        EXPECT_TRUE(c.run(ctx));
        EXPECT_EQ(scalar(std::string("SELECT count(*) FROM USERPZB WHERE PZMC = '") + c.name + "'"), "1");
    }
}

// A database that never had a repair's tables holds none of the old data: the repair is done
// without asking its owner.
TEST_F(DataRepairsTest, MissingTablesLeaveNothingToRepair) {
    qwt::test::LogTail log;
    const struct {
        bool (*run)(const RepairContext&);
        const char* name;
        const char* table;
    } cases[] = {
        {RunTBZxfjkcPoXX, "TBZxfjkcPoXX", "QWT_ZXFJKC_ZFDKZCZB"},
        {RunRepairZxfjkcZnjyGX, "RepairZxfjkcZnjyGX", "QWT_ZXFJKC_ZNJYMXB"},
        {RunUpdateNsrKHYH, "UpdateNsrKHYH", "QWT_NSRJCXXZB"},
        {RunUpdateTzggIsRead, "UpdateTzggIsRead", "MSG_TZGGXXB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(std::string("DROP TABLE ") + c.table);
        EXPECT_TRUE(c.run(ctx));
        EXPECT_EQ(flag(c.name), "1");
    }
    EXPECT_TRUE(calls.empty()) << calls.front();
    EXPECT_TRUE(log.linesWith("[ERROR]").empty()) << log.text();
    EXPECT_EQ(log.linesWith("不存在，无需修复").size(), 4u) << log.text();
}

// Only the value "1" counts as done: "0", empty text or another value run the repair again.
TEST_F(DataRepairsTest, OnlyTheValueOneSkipsTheRepair) {
    const struct {
        const char* stored;
        bool runs;
    } cases[] = {{"1", false}, {"0", true}, {"", true}, {"yes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        calls.clear();
        exec("DELETE FROM USERPZB");
        exec(std::string("INSERT INTO USERPZB (KJYWRID, PZMC, PZMS, PZLX, PZVALUE, YXBZ) VALUES "
                         "(-1, 'UpdateNsrKHYH', '更新人员开户银行', 'Updated', '") +
             c.stored + "', 1)");
        EXPECT_TRUE(RunUpdateNsrKHYH(ctx));
        EXPECT_EQ(calls.size(), c.runs ? 1u : 0u);
    }
}

// An owner that fails takes its work back with the repair: no flag, the reason in the log under
// the repair's text, and the next start asks again.
TEST_F(DataRepairsTest, FailingOwnerLeavesTheRepairPending) {
    const struct {
        bool (*run)(const RepairContext&);
        const char* owner;
        const char* flag;
        const char* logged;
    } cases[] = {
        {RunTBZxfjkcPoXX, "copySpouses", "TBZxfjkcPoXX", "[TBZxfjkcPoXX] 同步专项附加扣除配偶信息 refused"},
        {RunRepairZxfjkcZnjyGX, "repairChildRelations", "RepairZxfjkcZnjyGX",
         "[RepairZxfjkcZnjyGX] 修改专扣子女教育中的关系字段失败：refused"},
        {RunUpdateNsrKHYH, "convertBankCodes", "UpdateNsrKHYH", "[UpdateNsrKHYH] 更新人员开户银行失败：refused"},
        {RunUpdateTzggIsRead, "markNoticesRead", "UpdateTzggIsRead", "[UpdateTzggIsRead] 更新上云前通知公告已读标志。refused"},
        {RunDoNsrDataTransfer, "transferRegister", "NsrDataTransfer", "[DoNsrDataTransfer] refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        qwt::test::LogTail log;
        refusing = {c.owner};
        calls.clear();
        EXPECT_FALSE(c.run(ctx));
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_TRUE(keptWork().empty());
        EXPECT_EQ(flag(c.flag), "<none>");
        const auto errors = log.linesWith("[ERROR]");
        ASSERT_EQ(errors.size(), 1u) << log.text();
        EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
        refusing.clear();
        EXPECT_TRUE(c.run(ctx));
        EXPECT_EQ(flag(c.flag), "1");
        exec("DELETE FROM OWNERWORK");
    }
}

class PaymentHintTest : public RepairsTest {
protected:
    void SetUp() override {
        RepairsTest::SetUp();
        agents = {{1, "DJ001"}, {2, "DJ002"}};
    }
    void file(const std::string& text) { std::ofstream(dir + "Misc/HintAndRepairJKZB.txt", std::ios::binary) << text; }
};

// Each valid agent's first line is used (names compare without case) and split at its first two
// "="; lines of other agents are not asked for. The box is shown once a return was reset.
TEST_F(PaymentHintTest, AsksForTheNamedReturnOfEachValidAgent) {
    returns = {"1|L1|X1"};
    file("dj001=L1=X1\r\nDJ001=L2=X2\r\nDJ003=L1=X1\r\nDJ002=L9=X=9\r\n");
    ASSERT_TRUE(RunHintAndRepairJKZB(ctx));
    EXPECT_EQ(calls, (std::vector<std::string>{"resetDeductionFeedback(1|L1|X1)", "resetDeductionFeedback(2|L9|X=9)"}));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].find("请通过【税款缴纳】菜单确认是否存在欠税"), std::string::npos);
    EXPECT_EQ(flag("HintAndRepairJKZB"), "1");
    ASSERT_TRUE(RunHintAndRepairJKZB(ctx));
    EXPECT_EQ(ui->messages().size(), 1u);
}

TEST_F(PaymentHintTest, NothingMatchingWritesTheFlagWithoutTheBox) {
    file("DJ009=L1=X1\n");
    ASSERT_TRUE(RunHintAndRepairJKZB(ctx));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(flag("HintAndRepairJKZB"), "1");
}

// Without the file, with an empty file, without a list of agents or with a failing declaration
// the repair stays pending and shows nothing.
TEST_F(PaymentHintTest, StaysPendingWithoutWorkToDo) {
    EXPECT_FALSE(RunHintAndRepairJKZB(ctx));
    file("\r\n");
    EXPECT_FALSE(RunHintAndRepairJKZB(ctx));
    file("DJ001=L1=X1\n");
    noAgentList = true;
    EXPECT_FALSE(RunHintAndRepairJKZB(ctx));
    noAgentList = false;
    refusing = {"resetDeductionFeedback"};
    returns = {"1|L1|X1"};
    EXPECT_FALSE(RunHintAndRepairJKZB(ctx));
    EXPECT_TRUE(keptWork().empty());
    EXPECT_EQ(flag("HintAndRepairJKZB"), "<none>");
    EXPECT_TRUE(ui->messages().empty());
}

// The remark repair runs with its progress view open and closed after; the flag waits for both
// tables, and without an agent logged in nothing is asked.
TEST_F(DataRepairsTest, RemarkFlagWaitsForBothTablesAndAnAgent) {
    refusing = {"rewriteRemark"};
    EXPECT_FALSE(RunRepair6WBZ(ctx));
    EXPECT_EQ(calls.size(), 1u);  // the second table waits for the first
    EXPECT_TRUE(progressShownToOwner);
    EXPECT_FALSE(ui->progress().IsVisible());
    EXPECT_EQ(flag("Repair6WBZ"), "<none>");

    refusing.clear();
    ctx.currentAgent = 0;
    calls.clear();
    EXPECT_FALSE(RunRepair6WBZ(ctx));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(flag("Repair6WBZ"), "<none>");

    ctx.currentAgent = 1;
    EXPECT_TRUE(RunRepair6WBZ(ctx));
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(flag("Repair6WBZ"), "1");
    EXPECT_THROW(Repair6WBZTable(ctx, "QWT_YKYJ_QNJMXB", "全年一次性奖金表"), std::runtime_error);
}

}  // namespace
}  // namespace qwt::shell::repairs::test
