// The one-off repairs of deduction, payee, declaration, notice and remark data: each one's effect
// on a fixture database, its done flag, and a second run that changes nothing.
#include <filesystem>
#include <fstream>

#include "kernel/rtl/datetime.h"
#include "kernel/tests/support/log_tail.h"
#include "shell/repairs/repairsteps.h"
#include "shell/repairs/tests/repairs_env.h"

namespace qwt::shell::repairs::test {
namespace {

using DataRepairsTest = RepairsTest;

struct FlagCase {
    bool (*run)(const RepairContext&);
    const char* name;
    const char* kind;
    const char* description;
};

// Each repair that can succeed on the bare fixture writes its flag with its kind and description.
TEST_F(DataRepairsTest, EachRepairRecordsItsFlagOnce) {
    exec("CREATE TABLE QWT_YKYJ_FGZXJB (KJYWRID INTEGER, NSRID TEXT, SDYF TEXT, SDXM TEXT, WYID TEXT, BZ TEXT)");
    std::ofstream(dir + "Misc/HintAndRepairJKZB.txt") << "X=1=2\n";
    const FlagCase cases[] = {
        {RunTBZxfjkcPoXX, "TBZxfjkcPoXX", "Repaired", "同步专项附加扣除配偶信息"},
        {RunRepairZxfjkcZnjyGX, "RepairZxfjkcZnjyGX", "Repaired", "修改专扣子女教育中的关系字段"},
        {RunUpdateNsrKHYH, "UpdateNsrKHYH", "Updated", "更新人员开户银行"},
        {RunHintAndRepairJKZB, "HintAndRepairJKZB", "Hinted", "修复问题39434"},
        {RunUpdateTzggIsRead, "UpdateTzggIsRead", "Updated", "更新上云前通知公告已读标志"},
        {RunRepair6WBZ, "Repair6WBZ", "Repaired", "6万备注修复"},
        {RunDoNsrDataTransfer, "NsrDataTransfer", "Transferred", "人员重构数据迁移"},
    };
    exec("CREATE TABLE NSRJCXXZB (KJYWRID INTEGER, NSRID TEXT, ZZLX TEXT, ZZHM TEXT, CSNY TEXT, RZSGRQ TEXT, LZRQ TEXT)");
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

// A database that never had a repair's tables holds none of the old data: the repair is done, not
// failed, and a table made later (in the present form) is left alone.
TEST_F(DataRepairsTest, MissingTablesLeaveNothingToRepair) {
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
    exec("CREATE TABLE QWT_NSRJCXXZB (KJYWRID INTEGER, NSRID TEXT, ZZLX TEXT, ZZHM TEXT, KHYH TEXT)");
    exec("INSERT INTO QWT_NSRJCXXZB VALUES (1, 'A', '201', 'N1', '105000000001')");
    EXPECT_TRUE(RunUpdateNsrKHYH(ctx));
    EXPECT_EQ(scalar("SELECT KHYH FROM QWT_NSRJCXXZB"), "105000000001");
}

// A statement that fails is logged as the repair and the database's reason, never as its text; an
// empty database's repairs write no error at all.
TEST_F(DataRepairsTest, FailuresAreLoggedWithoutTheirStatement) {
    {
        qwt::test::LogTail log;
        ASSERT_TRUE(log.ok());
        exec("DROP TABLE QWT_ZXFJKC_ZFDKZCZB");
        exec("CREATE TABLE QWT_ZXFJKC_ZFDKZCZB (KJYWRID INTEGER, NSRID TEXT, GXSJ TEXT, BSND TEXT)");
        EXPECT_FALSE(RunTBZxfjkcPoXX(ctx));
        const auto errors = log.linesWith("[ERROR]");
        ASSERT_EQ(errors.size(), 1u) << log.text();
        EXPECT_NE(errors[0].find("[TBZxfjkcPoXX] 同步专项附加扣除配偶信息 "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("no such column"), std::string::npos) << errors[0];
        for (const char* sql : {"SELECT", "FROM", "QWT_ZXFJKC_ZNJYZB", "POZZHM"})
            EXPECT_EQ(errors[0].find(sql), std::string::npos) << errors[0];
    }
    qwt::test::LogTail log;
    for (const char* table : {"QWT_ZXFJKC_ZFDKZCZB", "QWT_ZXFJKC_ZNJYMXB", "MSG_TZGGXXB"}) exec(std::string("DROP TABLE ") + table);
    EXPECT_TRUE(RunTBZxfjkcPoXX(ctx));
    EXPECT_TRUE(RunRepairZxfjkcZnjyGX(ctx));
    EXPECT_TRUE(RunUpdateTzggIsRead(ctx));
    EXPECT_TRUE(log.linesWith("[ERROR]").empty()) << log.text();
    EXPECT_EQ(log.linesWith("不存在，无需修复").size(), 3u) << log.text();
}

// Only the value "1" counts as done: "0", empty text or another value run the repair again.
TEST_F(DataRepairsTest, OnlyTheValueOneSkipsTheRepair) {
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, ZZLX, ZZHM, KHYH) VALUES (1, 'A', '201', 'N1', '105')");
    const struct {
        const char* stored;
        const char* khyh;
    } cases[] = {{"1", "105"}, {"0", "105000000001"}, {"", "105000000001"}, {"yes", "105000000001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        exec("UPDATE QWT_NSRJCXXZB SET KHYH = '105'");
        exec("DELETE FROM USERPZB");
        exec(std::string("INSERT INTO USERPZB (KJYWRID, PZMC, PZMS, PZLX, PZVALUE, YXBZ) VALUES "
                         "(-1, 'UpdateNsrKHYH', '更新人员开户银行', 'Updated', '") +
             c.stored + "', 1)");
        EXPECT_TRUE(RunUpdateNsrKHYH(ctx));
        EXPECT_EQ(scalar("SELECT KHYH FROM QWT_NSRJCXXZB"), c.khyh);
    }
}

TEST_F(DataRepairsTest, SpousesOf2019AreCopiedOncePerPayee) {
    auto row = [this](const char* table, int agent, const char* nsrid, const char* gxsj, const char* bsnd, int haspo,
                      const char* name, int type, const char* number) {
        exec(std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(agent) + ", '" + nsrid + "', '" + gxsj +
             "', '" + bsnd + "', " + std::to_string(haspo) + ", '" + name + "', " + std::to_string(type) + ", '" +
             number + "')");
    };
    // Recorded in two tables: the later change wins.
    row("QWT_ZXFJKC_ZNJYZB", 1, "P1", "2019-03-01", "2019", 1, "旧名", 201, "110101198001010011");
    row("QWT_ZXFJKC_ZFDKZCZB", 1, "P1", "2019-05-01", "2019", 1, "新名", 201, "110101198001010011");
    row("QWT_ZXFJKC_ZFZJZCZB", 1, "P2", "2019-05-01", "2019", 1, "外籍", 227, "E1234");
    row("QWT_ZXFJKC_ZFZJZCZB", 2, "P1", "2019-05-01", "2019", 1, "他家", 201, "110101198001010022");
    // Not copied: masked, empty number, no document type, no spouse, another year.
    row("QWT_ZXFJKC_ZNJYZB", 1, "P3", "2019-05-01", "2019", 1, "掩码", 201, "1101**********0033");
    row("QWT_ZXFJKC_ZNJYZB", 1, "P4", "2019-05-01", "2019", 1, "空号", 201, "");
    row("QWT_ZXFJKC_ZNJYZB", 1, "P5", "2019-05-01", "2019", 1, "无类", 0, "X1");
    row("QWT_ZXFJKC_ZNJYZB", 1, "P6", "2019-05-01", "2019", 0, "无偶", 201, "110101198001010044");
    row("QWT_ZXFJKC_ZNJYZB", 1, "P7", "2020-05-01", "2020", 1, "次年", 201, "110101198001010055");

    ASSERT_TRUE(RunTBZxfjkcPoXX(ctx));
    EXPECT_EQ(rows("SELECT KJYWRID, NSRID, BSND, CYGX, XM, ZZLX, ZZHM, GJDQ, CSNY, RZZT, CYXH FROM QWT_ZXFJKC_JTCYB "
                   "ORDER BY KJYWRID, NSRID"),
              (std::vector<std::string>{
                  "1|P1|2019|1|新名|201|110101198001010011|156|0001-01-01 00:00:00|0|",
                  "1|P2|2019|1|外籍|227|E1234||0001-01-01 00:00:00|0|",
                  "2|P1|2019|1|他家|201|110101198001010022|156|0001-01-01 00:00:00|0|",
              }));
    EXPECT_EQ(scalar("SELECT count(DISTINCT CYID) FROM QWT_ZXFJKC_JTCYB"), "3");
    EXPECT_EQ(flag("TBZxfjkcPoXX"), "1");
    ASSERT_TRUE(RunTBZxfjkcPoXX(ctx));
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_ZXFJKC_JTCYB"), "3");
}

// A failing insert takes back every row of the run and leaves the flag unset.
TEST_F(DataRepairsTest, SpouseCopyFailureRollsBackAndStaysPending) {
    exec("INSERT INTO QWT_ZXFJKC_ZNJYZB VALUES (1, 'P1', '2019-01-01', '2019', 1, '甲', 201, '110101198001010011')");
    exec("INSERT INTO QWT_ZXFJKC_ZNJYZB VALUES (1, 'P2', '2019-01-01', '2019', 1, '乙', 201, '110101198001010022')");
    exec("CREATE TRIGGER refuse_second BEFORE INSERT ON QWT_ZXFJKC_JTCYB WHEN NEW.NSRID = 'P2' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(RunTBZxfjkcPoXX(ctx));
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_ZXFJKC_JTCYB"), "0");
    EXPECT_EQ(flag("TBZxfjkcPoXX"), "<none>");
    exec("DROP TRIGGER refuse_second");
    EXPECT_TRUE(RunTBZxfjkcPoXX(ctx));
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_ZXFJKC_JTCYB"), "2");
}

TEST_F(DataRepairsTest, ChildRelationshipFollowsTheCardNumber) {
    const struct {
        const char* type;
        const char* number;
        int before;
        const char* after;
    } cases[] = {
        {"201", "110101201001010031", 0, "2"},  // 17th character odd
        {"201", "110101201001010042", 0, "3"},  // even
        {"201", "1101012010010100X2", 0, "3"},  // "X" & 1 is 0 in the database's arithmetic
        {"201", "1101**********0031", 7, "7"},  // masked 18 characters keep their value
        {"227", "E12345678", 7, "2"},           // another document type
        {"201", "1101**20100101", 7, "2"},      // masked and not 18 long
        {"201", "11010120100101", 7, "7"},      // not 18 long, unmasked: kept
    };
    int id = 0;
    for (const auto& c : cases)
        exec("INSERT INTO QWT_ZXFJKC_ZNJYMXB VALUES (" + std::to_string(++id) + ", '" + c.type + "', '" + c.number +
             "', " + std::to_string(c.before) + ")");
    ASSERT_TRUE(RunRepairZxfjkcZnjyGX(ctx));
    id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(scalar("SELECT GX FROM QWT_ZXFJKC_ZNJYMXB WHERE ID = " + std::to_string(++id)), c.after);
    }
    EXPECT_EQ(flag("RepairZxfjkcZnjyGX"), "1");
}

TEST_F(DataRepairsTest, BankCodesAreConvertedOnce) {
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, ZZLX, ZZHM, KHYH) VALUES "
         "(1, 'A', '201', 'N1', '313'), (1, 'B', '201', 'N2', '402'), (1, 'C', '201', 'N3', '105'), "
         "(2, 'D', '201', 'N4', ''), (2, 'E', '201', 'N5', NULL)");
    ASSERT_TRUE(RunUpdateNsrKHYH(ctx));
    ASSERT_TRUE(RunUpdateNsrKHYH(ctx));
    EXPECT_EQ(rows("SELECT NSRID, KHYH FROM QWT_NSRJCXXZB ORDER BY NSRID"),
              (std::vector<std::string>{"A|", "B|", "C|105000000001", "D|", "E|NULL"}));
}

class PaymentHintTest : public RepairsTest {
protected:
    void SetUp() override {
        RepairsTest::SetUp();
        agents = {{1, "DJ001"}, {2, "DJ002"}};
        exec("INSERT INTO QWT_YKYJ_SBZB (KJYWRID, SDYF, SBLSH, SBXH, WYSBH, KKFKBZ, KKFKXX) VALUES "
             "(1, '202101', 'L1', 'X1', 'W1', 1, '已扣款'), (1, '202102', 'L2', 'X2', 'W2', 1, '已扣款'), "
             "(3, '202101', 'L1', 'X1', 'W9', 1, '已扣款')");
        exec("INSERT INTO JKZB VALUES (1, 'W1', '0000'), (1, 'W2', '0000'), (3, 'W9', '0000')");
    }
    void file(const std::string& text) { std::ofstream(dir + "Misc/HintAndRepairJKZB.txt", std::ios::binary) << text; }
};

// The first line of the agent is used (names compare without case); another agent's rows, with
// the same serial numbers, stay as they were.
TEST_F(PaymentHintTest, ResetsTheNamedDeclarationOfEachValidAgent) {
    file("dj001=L1=X1\r\nDJ001=L2=X2\r\nDJ003=L1=X1\r\n");
    ASSERT_TRUE(RunHintAndRepairJKZB(ctx));
    EXPECT_EQ(rows("SELECT KJYWRID, SBLSH, KKFKBZ, KKFKXX FROM QWT_YKYJ_SBZB ORDER BY KJYWRID, SBLSH"),
              (std::vector<std::string>{"1|L1|0|", "1|L2|1|已扣款", "3|L1|1|已扣款"}));
    EXPECT_EQ(rows("SELECT KJYWRID, WYSBH, KKFHDM FROM JKZB ORDER BY KJYWRID, WYSBH"),
              (std::vector<std::string>{"1|W1|", "1|W2|0000", "3|W9|0000"}));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].find("请通过【税款缴纳】菜单确认是否存在欠税"), std::string::npos);
    EXPECT_EQ(flag("HintAndRepairJKZB"), "1");
    ASSERT_TRUE(RunHintAndRepairJKZB(ctx));
    EXPECT_EQ(ui->messages().size(), 1u);
}

TEST_F(PaymentHintTest, NothingMatchingWritesTheFlagWithoutTheBox) {
    file("DJ009=L1=X1\n");
    ASSERT_TRUE(RunHintAndRepairJKZB(ctx));
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(flag("HintAndRepairJKZB"), "1");
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_SBZB WHERE KKFKBZ = 0"), "0");
}

// Without the file, with an empty file or without a list of agents the repair stays pending.
TEST_F(PaymentHintTest, StaysPendingWithoutWorkToDo) {
    EXPECT_FALSE(RunHintAndRepairJKZB(ctx));
    file("\r\n");
    EXPECT_FALSE(RunHintAndRepairJKZB(ctx));
    file("DJ001=L1=X1\n");
    noAgentList = true;
    EXPECT_FALSE(RunHintAndRepairJKZB(ctx));
    EXPECT_EQ(flag("HintAndRepairJKZB"), "<none>");
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_SBZB WHERE KKFKBZ = 0"), "0");
}

TEST_F(DataRepairsTest, NoticesOutsideTheirPeriodBecomeRead) {
    const std::string today = dateToStr(now());
    const struct {
        int id;
        std::string from, to;
        const char* read;
    } cases[] = {
        {1, "2000-01-01 00:00:00", "2000-12-31 23:59:59", "1"},  // ended
        {2, "9000-01-01 00:00:00", "9000-12-31 00:00:00", "1"},  // not begun
        {3, "2000-01-01 00:00:00", "9000-12-31 00:00:00", "0"},  // valid now
        {4, "", "2000-12-31 00:00:00", "0"},                     // no start
        {5, "2000-01-01 00:00:00", "", "0"},                     // no end
    };
    for (const auto& c : cases)
        exec("INSERT INTO MSG_TZGGXXB VALUES (" + std::to_string(c.id) + ", '0', '" + c.from + "', '" + c.to + "')");
    ASSERT_TRUE(RunUpdateTzggIsRead(ctx));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(scalar("SELECT ISREAD FROM MSG_TZGGXXB WHERE ID = " + std::to_string(c.id)), c.read);
    }
}

class RemarkRepairTest : public RepairsTest {
protected:

    static constexpr const char* kOld = "上年各月均有申报且收入不超过6万元";
    static constexpr const char* kNew = "上年各月均有申报且全年收入不超过6万元";
    void wage(const char* table, int agent, const char* month, const char* wyid, const std::string& remark) {
        exec(std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(agent) + ", 'P1', '" + month +
             "', '0101', '" + wyid + "', '" + remark + "')");
    }
};

// The current agent's rows after 2020 get the new phrase (every occurrence); earlier months,
// months whose latest return is declared and other agents' rows keep theirs.
TEST_F(RemarkRepairTest, RewritesTheRemarkOfUndeclaredMonths) {
    exec("CREATE TABLE QWT_YKYJ_FGZXJB (KJYWRID INTEGER, NSRID TEXT, SDYF TEXT, SDXM TEXT, WYID TEXT, BZ TEXT)");
    wage("QWT_YKYJ_GZXJB", 1, "202101", "W1", std::string(kOld) + "；" + kOld);
    wage("QWT_YKYJ_GZXJB", 1, "202012", "W2", kOld);
    wage("QWT_YKYJ_GZXJB", 1, "202102", "W3", kOld);  // declared
    wage("QWT_YKYJ_GZXJB", 2, "202102", "W4", kOld);  // another agent
    wage("QWT_YKYJ_FGZXJB", 1, "202103", "W5", kOld);
    exec("INSERT INTO QWT_YKYJ_SBZB (KJYWRID, SDYF, SBCS, SBBZ) VALUES (1, '202102', 1, 2)");
    exec("INSERT INTO QWT_YKYJ_SBZB (KJYWRID, SDYF, SBCS, SBBZ) VALUES (1, '202103', 1, 2), (1, '202103', 2, 0)");
    ASSERT_TRUE(RunRepair6WBZ(ctx));
    EXPECT_FALSE(ui->progress().IsVisible());
    const std::string old = kOld, fresh = kNew;
    EXPECT_EQ(rows("SELECT WYID, BZ FROM QWT_YKYJ_GZXJB UNION ALL SELECT WYID, BZ FROM QWT_YKYJ_FGZXJB ORDER BY 1"),
              (std::vector<std::string>{"W1|" + fresh + "；" + fresh, "W2|" + old, "W3|" + old, "W4|" + old,
                                        "W5|" + fresh}));
    EXPECT_EQ(flag("Repair6WBZ"), "1");
}

// The wage table is repaired although the labour table fails; the flag waits for both.
TEST_F(RemarkRepairTest, FlagWaitsForTheSecondTable) {
    wage("QWT_YKYJ_GZXJB", 1, "202101", "W1", kOld);
    EXPECT_FALSE(RunRepair6WBZ(ctx));
    EXPECT_FALSE(ui->progress().IsVisible());
    EXPECT_EQ(scalar("SELECT BZ FROM QWT_YKYJ_GZXJB"), kNew);
    EXPECT_EQ(flag("Repair6WBZ"), "<none>");
    exec("CREATE TABLE QWT_YKYJ_FGZXJB (KJYWRID INTEGER, NSRID TEXT, SDYF TEXT, SDXM TEXT, WYID TEXT, BZ TEXT)");
    wage("QWT_YKYJ_FGZXJB", 1, "202101", "W2", kOld);
    EXPECT_TRUE(RunRepair6WBZ(ctx));
    EXPECT_EQ(scalar("SELECT BZ FROM QWT_YKYJ_FGZXJB"), kNew);
    EXPECT_EQ(flag("Repair6WBZ"), "1");
}

// Without an agent logged in nothing is repaired and the repair waits for the next start.
TEST_F(RemarkRepairTest, WaitsForAnAgent) {
    exec("CREATE TABLE QWT_YKYJ_FGZXJB (KJYWRID INTEGER, NSRID TEXT, SDYF TEXT, SDXM TEXT, WYID TEXT, BZ TEXT)");
    wage("QWT_YKYJ_GZXJB", 1, "202101", "W1", kOld);
    ctx.currentAgent = 0;
    EXPECT_FALSE(RunRepair6WBZ(ctx));
    EXPECT_EQ(scalar("SELECT BZ FROM QWT_YKYJ_GZXJB"), kOld);
    EXPECT_EQ(flag("Repair6WBZ"), "<none>");
}

}  // namespace
}  // namespace qwt::shell::repairs::test
