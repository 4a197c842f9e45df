// The staff register's move from the old tables: which outcomes of the register's owner record
// the flags, and the date repair after a move an earlier release made.
#include "kernel/tests/support/log_tail.h"
#include "shell/repairs/repairsteps.h"
#include "shell/repairs/tests/repairs_env.h"

namespace qwt::shell::repairs::test {
namespace {

using NsrTransferTest = RepairsTest;

// The move's outcome decides the flags: both kept with the move's work when it moved or there was
// nothing to move, neither (and no work) when nothing was written.
TEST_F(NsrTransferTest, OutcomeDecidesTheFlags) {
    const struct {
        TransferOutcome outcome;
        bool done;
        const char* logged;
    } cases[] = {
        {TransferOutcome::Done, true, nullptr},
        {TransferOutcome::Empty, true, "纳税人基础信息表中没有数据，迁移结束"},
        {TransferOutcome::NothingDone, false, nullptr},
        {TransferOutcome::Unreadable, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        exec("DELETE FROM USERPZB");
        exec("DELETE FROM OWNERWORK");
        transferOutcome = c.outcome;
        qwt::test::LogTail log;
        EXPECT_EQ(RunDoNsrDataTransfer(ctx), c.done);
        EXPECT_TRUE(progressShownToOwner);
        EXPECT_FALSE(ui->progress().IsVisible());
        EXPECT_EQ(flag("NsrDataTransfer"), c.done ? "1" : "<none>");
        EXPECT_EQ(flag("RepairRQGSForNSR"), c.done ? "1" : "<none>");
        EXPECT_EQ(keptWork().size(), c.done ? 1u : 0u);
        if (c.logged) EXPECT_EQ(log.linesWith(c.logged).size(), 1u) << log.text();
        EXPECT_TRUE(log.linesWith("[ERROR]").empty()) << log.text();
    }
}

// An installation that never had the old register asks nobody and tries again next start.
TEST_F(NsrTransferTest, WithoutOldTablesNothingIsAsked) {
    exec("DROP TABLE NSRJCXXZB");
    EXPECT_FALSE(RunDoNsrDataTransfer(ctx));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(flag("NsrDataTransfer"), "<none>");
}

// An earlier release moved the register without the date flag: the dates are repaired once, and
// an empty old table counts as repaired.
TEST_F(NsrTransferTest, DateRepairAfterAnEarlierTransfer) {
    exec("INSERT INTO USERPZB (KJYWRID, PZMC, PZMS, PZLX, PZVALUE, YXBZ) VALUES "
         "(-1, 'NsrDataTransfer', '人员重构数据迁移', 'Transferred', '1', 1)");
    const struct {
        TransferOutcome outcome;
        bool done;
    } cases[] = {{TransferOutcome::Unreadable, false}, {TransferOutcome::Empty, true}, {TransferOutcome::Done, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        exec("DELETE FROM USERPZB WHERE PZMC = 'RepairRQGSForNSR'");
        datesOutcome = c.outcome;
        calls.clear();
        EXPECT_EQ(RunDoNsrDataTransfer(ctx), c.done);
        EXPECT_EQ(calls, std::vector<std::string>{"repairRegisterDates()"});
        EXPECT_EQ(flag("RepairRQGSForNSR"), c.done ? "1" : "<none>");
    }
    calls.clear();
    EXPECT_TRUE(RunDoNsrDataTransfer(ctx));
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace qwt::shell::repairs::test
