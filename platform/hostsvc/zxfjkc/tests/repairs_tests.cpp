// The special-deduction service's start-up repairs as the host runs them: on the open database of
// a started copy of the program folder, asked of the service through QueryInterface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/db/transaction.h"
#include "kernel/tests/support/query_lines.h"
#include "platform/hostsvc/base/testing/hosted_database.h"
#include "platform/hostsvc/zxfjkc/register.h"

namespace qwt::test {
namespace zxfjkc_repair_cases {

// The tables of the deduction collection the repairs read and change, with the columns they use.
constexpr const char* kTables[] = {
    "CREATE TABLE QWT_ZXFJKC_ZNJYZB (KJYWRID INTEGER, NSRID TEXT, GXSJ TEXT, BSND TEXT, HASPO INTEGER, POXM TEXT, "
    "POZZLX INTEGER, POZZHM TEXT)",
    "CREATE TABLE QWT_ZXFJKC_ZFDKZCZB (KJYWRID INTEGER, NSRID TEXT, GXSJ TEXT, BSND TEXT, HASPO INTEGER, POXM TEXT, "
    "POZZLX INTEGER, POZZHM TEXT)",
    "CREATE TABLE QWT_ZXFJKC_ZFZJZCZB (KJYWRID INTEGER, NSRID TEXT, GXSJ TEXT, BSND TEXT, HASPO INTEGER, POXM TEXT, "
    "POZZLX INTEGER, POZZHM TEXT)",
    "CREATE TABLE QWT_ZXFJKC_JTCYB (KJYWRID INTEGER, NSRID TEXT, BSND TEXT, CYID TEXT PRIMARY KEY, CYGX TEXT, XM TEXT, "
    "ZZLX INTEGER, ZZHM TEXT, GJDQ TEXT, CSNY TEXT, RZZT INTEGER, CYXH TEXT)",
    "CREATE TABLE QWT_ZXFJKC_ZNJYMXB (ID INTEGER, ZNZZLX TEXT, ZNZZHM TEXT, GX INTEGER)",
};

// Gives each test fresh, empty deduction tables in the hosted database and a new service, with
// helpers to fill and read them.
class DeductionRepairsTest : public HostedDatabaseTest {
protected:
    void SetUp() override {
        HostedDatabaseTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the database is used.
        if (HasFatalFailure()) return;
        // The started copy may hold these tables already; dropping them first lets the reduced
        // definitions above be created.
        for (const char* table : {"QWT_ZXFJKC_ZNJYZB", "QWT_ZXFJKC_ZFDKZCZB", "QWT_ZXFJKC_ZFZJZCZB", "QWT_ZXFJKC_JTCYB",
                                  "QWT_ZXFJKC_ZNJYMXB"})
            exec(std::string("DROP TABLE IF EXISTS ") + table);
        for (const char* sql : kTables) exec(sql);
        service_ = NewZXFJKCCategoryManager();
        // The repairs are a second interface of the same service object, so an error they set is
        // read through service_.
        repairs_ = service_.as<IZXFJKCRepairs>();
        ASSERT_TRUE(repairs_);
    }
    // A void function because ASSERT_TRUE returns without a value; a failure ends this helper, not
    // the test body that called it.
    void exec(const std::string& sql) { ASSERT_TRUE(Exec(db_.get(), sql)) << sql; }
    std::string scalar(const std::string& sql) { return QueryText(db_.get(), sql); }
    std::vector<std::string> rows(const std::string& sql) { return QueryLines(db_.get(), sql); }
    // The values go in by position, so their order follows the CREATE TABLE text shared by the
    // three spouse tables. They are pasted between quotes, so an argument must not hold a single
    // quote.
    void spouse(const char* table, int agent, const char* nsrid, const char* gxsj, const char* bsnd, int haspo,
                const char* name, int type, const char* number) {
        exec(std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(agent) + ", '" + nsrid + "', '" + gxsj +
             "', '" + bsnd + "', " + std::to_string(haspo) + ", '" + name + "', " + std::to_string(type) + ", '" +
             number + "')");
    }

    ComPtr<IQWT_ZXFJKC_CategoryManager> service_;
    ComPtr<IZXFJKCRepairs> repairs_;
};

TEST_F(DeductionRepairsTest, SpousesOf2019AreCopiedOncePerPayee) {
    // Recorded in two tables: the later change wins.
    spouse("QWT_ZXFJKC_ZNJYZB", 1, "P1", "2019-03-01", "2019", 1, "旧名", 201, "110101198001010011");
    // The later GXSJ, 2019-05-01 against 2019-03-01, makes this the row kept for payee P1 of agent
    // 1.
    spouse("QWT_ZXFJKC_ZFDKZCZB", 1, "P1", "2019-05-01", "2019", 1, "新名", 201, "110101198001010011");
    // Type 227 isn't 201, so GJDQ is expected empty, not 156.
    spouse("QWT_ZXFJKC_ZFZJZCZB", 1, "P2", "2019-05-01", "2019", 1, "外籍", 227, "E1234");
    // The same payee id under another agent: the grouping is by agent and payee, so this one is a
    // member of its own.
    spouse("QWT_ZXFJKC_ZFZJZCZB", 2, "P1", "2019-05-01", "2019", 1, "他家", 201, "110101198001010022");
    // Not copied: masked, empty number, no document type, no spouse, another year.
    spouse("QWT_ZXFJKC_ZNJYZB", 1, "P3", "2019-05-01", "2019", 1, "掩码", 201, "1101**********0033");
    // This row and its neighbours each miss one condition of the select and meet the others, so a
    // dropped condition would show as an extra member.
    spouse("QWT_ZXFJKC_ZNJYZB", 1, "P4", "2019-05-01", "2019", 1, "空号", 201, "");
    spouse("QWT_ZXFJKC_ZNJYZB", 1, "P5", "2019-05-01", "2019", 1, "无类", 0, "X1");
    spouse("QWT_ZXFJKC_ZNJYZB", 1, "P6", "2019-05-01", "2019", 0, "无偶", 201, "110101198001010044");
    spouse("QWT_ZXFJKC_ZNJYZB", 1, "P7", "2020-05-01", "2020", 1, "次年", 201, "110101198001010055");

    // Starts at a value no run returns, so the count checked below must have been written by the
    // call.
    std::int32_t copied = -1;
    ASSERT_EQ(repairs_->CopySpousesOf2019("1", copied), 0) << ErrorText(service_.get());
    // Nine rows went in: two merge into one payee, two more are copied as they are, and five are
    // left out.
    EXPECT_EQ(copied, 3);
    // CYID is left out because it is newly generated on each run; its uniqueness is checked
    // separately below.
    EXPECT_EQ(rows("SELECT KJYWRID, NSRID, BSND, CYGX, XM, ZZLX, ZZHM, GJDQ, CSNY, RZZT, CYXH FROM QWT_ZXFJKC_JTCYB "
                   "ORDER BY KJYWRID, NSRID"),
              (std::vector<std::string>{
                  "1|P1|2019|1|新名|201|110101198001010011|156|0001-01-01 00:00:00|0|",
                  "1|P2|2019|1|外籍|227|E1234||0001-01-01 00:00:00|0|",
                  "2|P1|2019|1|他家|201|110101198001010022|156|0001-01-01 00:00:00|0|",
              }));
    // Every member has an id of its own.
    EXPECT_EQ(scalar("SELECT count(DISTINCT CYID) FROM QWT_ZXFJKC_JTCYB"), "3");
}

// A refused insert takes back every member of the run and says why; inside a caller's
// transaction the caller's own work stays its to keep.
TEST_F(DeductionRepairsTest, RefusedSpouseCopyKeepsNothing) {
    spouse("QWT_ZXFJKC_ZNJYZB", 1, "P1", "2019-01-01", "2019", 1, "甲", 201, "110101198001010011");
    spouse("QWT_ZXFJKC_ZNJYZB", 1, "P2", "2019-01-01", "2019", 1, "乙", 201, "110101198001010022");
    // Lets P1 through and aborts P2, so the run fails on one of its two members and a member
    // already inserted has to go as well.
    exec("CREATE TRIGGER refuse_second BEFORE INSERT ON QWT_ZXFJKC_JTCYB WHEN NEW.NSRID = 'P2' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    std::int32_t copied = -1;
    {
        // Stands for a caller with a transaction of its own around the repair.
        TransactionGuard outer(db_.get());
        // The caller's own row, written before the failing call; it must still be there after the
        // outer commit.
        exec("INSERT INTO QWT_ZXFJKC_ZNJYMXB VALUES (1, '201', 'caller', 0)");
        EXPECT_EQ(repairs_->CopySpousesOf2019("1", copied), -1);
        // The service sets the count to 0 before it starts, so the -1 from above must be gone.
        EXPECT_EQ(copied, 0);
        outer.commit();
    }
    EXPECT_NE(ErrorText(service_.get()).find("refused"), std::string::npos) << ErrorText(service_.get());
    // Checked after the outer commit: that commit must not bring back a member from the failed
    // run.
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_ZXFJKC_JTCYB"), "0");
    EXPECT_EQ(scalar("SELECT ZNZZHM FROM QWT_ZXFJKC_ZNJYMXB"), "caller");
    exec("DROP TRIGGER refuse_second");
    // With the trigger gone the same service succeeds, so the earlier failure leaves nothing
    // behind that blocks a later run.
    ASSERT_EQ(repairs_->CopySpousesOf2019("1", copied), 0);
    EXPECT_EQ(copied, 2);
}

TEST_F(DeductionRepairsTest, ChildRelationshipFollowsTheCardNumber) {
    // The repair writes 2 or 3, so a starting value of 0 or 7 shows whether a row was changed: 7
    // staying 7 means neither update reached it. In the first number the 17th character is 3, and
    // 3 & 1 is 1, which gives 2; in the second it is 4, which gives 3.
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
    ASSERT_EQ(repairs_->RepairChildRelationships("201"), 0) << ErrorText(service_.get());
    // Counts again from the start so that the ids match those given at the insert.
    id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(scalar("SELECT GX FROM QWT_ZXFJKC_ZNJYMXB WHERE ID = " + std::to_string(++id)), c.after);
    }
}

// The exception from the failed update must end at the service's edge as -1, with the database's
// own text, which names the table, kept in the error information.
TEST_F(DeductionRepairsTest, MissingTableIsAFailureWithItsReason) {
    exec("DROP TABLE QWT_ZXFJKC_ZNJYMXB");
    EXPECT_EQ(repairs_->RepairChildRelationships("201"), -1);
    EXPECT_NE(ErrorText(service_.get()).find("QWT_ZXFJKC_ZNJYMXB"), std::string::npos) << ErrorText(service_.get());
}

}  // namespace zxfjkc_repair_cases
}  // namespace qwt::test
