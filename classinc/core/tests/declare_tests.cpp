// The classified-income declaration record and manager: actions, status texts and codes, the
// month's record with its totals, the status record, the month totals after a save.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "classinc/core/records/declareinfo.h"
#include "classinc/core/declare/declaremanager.h"
#include "classinc/core/tests/support/cienv.h"
#include "kernel/db/sqlbind.h"
#include "platform/win/ini.h"

namespace qwt::classinc::test {
namespace {

namespace fs = std::filesystem;

// Runs the declaration record and its manager against the test database and a status file on disk.
// Every test starts from emptied QWT_FLSD_SBZB and QWT_FLSD_MXB tables, no status file and a new
// manager. Detail rows go into QWT_FLSD_MXB, the manager or Summarize turns them into one month's
// totals, and the tests then check both the record in memory and the row stored in QWT_FLSD_SBZB.
// The status file is judged by its number of keys for the agent. Tables and file are shared by the
// tests, so both ends of a test clear them.
class DeclareTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_CIENV();
        EnsureClassincSchema(TestEnv::get().db().get());
        run("DELETE FROM QWT_FLSD_SBZB", {});
        run("DELETE FROM QWT_FLSD_MXB", {});
        fs::remove(statusFile());
        manager_ = makeCom<TQWT_FLSD_DeclareManager>();
    }
    void TearDown() override {
        manager_ = nullptr;
        // GoogleTest calls TearDown even when SetUp stopped early, so the database is touched here
        // only if the environment came up.
        if (!TestEnv::get().ok()) return;
        run("DELETE FROM QWT_FLSD_SBZB", {});
        run("DELETE FROM QWT_FLSD_MXB", {});
        fs::remove(statusFile());
    }
    // ASSERT_TRUE returns from this helper, not from the test that called it: a failed statement
    // marks the test failed, but its next lines still run.
    static void run(const std::string& sql, const BoundValues& values) {
        ComPtr<IDBCommand> command;
        TestEnv::get().db()->NewCommand(0, command);
        std::string reason;
        ASSERT_TRUE(ExecCommand(command.get(), sql, values, reason)) << reason;
    }
    // Adds one item row for a payee. The one tax amount fills YNSE, YINGKJSE and YBTSE while YKJSE
    // stays 0, so detail("P1", 1000, 200) adds 1000 to the month's SRE and 200 to each of those
    // three totals.
    static void detail(const char* nsrid, double sre, double yingkjse, const std::string& sdyf = TestEnv::Month) {
        run("INSERT INTO QWT_FLSD_MXB (KJYWRID, NSRID, SDXM, SDYF, SRE, YNSE, YINGKJSE, YKJSE, YBTSE) "
            "VALUES (?, ?, '1001', ?, ?, ?, ?, 0, ?)",
            {std::int64_t{TestEnv::AgentId}, std::string(nsrid), sdyf, sre, yingkjse, yingkjse, yingkjse});
    }
    // Counts stored declarations by fetching them. The condition is spliced into the SQL as it
    // stands, so text values need their own quotes.
    static int rows(const std::string& where) {
        return static_cast<int>(
            testsupport::QueryRows(TestEnv::get().db().get(), "SELECT * FROM QWT_FLSD_SBZB WHERE " + where).size());
    }
    // Adds the slash only when the root lacks one; an empty root gives a path relative to the
    // working directory.
    static std::string statusFile() {
        std::string root;
        GetGlobalPlatformManager()->GetPlatformRoot(root);
        if (!root.empty() && root.back() != '/') root += '/';
        return root + "Common/dkdjinfo.ini";
    }
    // Number of keys in the agent's section, which tells whether a save added an entry without
    // depending on what the entry says.
    static std::size_t statusCount() { return win::ReadIniKeys(statusFile(), TestEnv::AgentCode).size(); }

    ComPtr<TQWT_FLSD_DeclareManager> manager_;
};

std::string statusText(IQWT_DeclareInfo* info) {
    std::string out;
    info->GetStatusText(out);
    return out;
}

// Each row sets five flags and expects three results. Actions and text come from the whole record,
// the code from SBBZ, SBFKBZ and KKFKBZ alone: with 2, 3, 0 the code is 5 whether ZFBZ is -2 or 2,
// though the text changes from awaiting payment to being invalidated and the actions shrink to
// feedback.
TEST_F(DeclareTest, ActionsStatusTextsAndCodes) {
    constexpr auto bit = declareActionBit;
    using A = TDeclareAction;
    struct Case {
        std::int32_t sblx, sbbz, sbfkbz, zfbz, kkfkbz;
        TDeclareActions actions;
        const char* text;
        std::int32_t code;
    } cases[] = {
        {0, 0, 0, -2, 0, bit(A::daDeclare), "待申报", 0},
        {0, 1, 0, -2, 0, bit(A::daDeclare), "待申报", 3},
        {0, 2, 3, -2, 0, bit(A::daFeedback) | bit(A::daCancel) | bit(A::daPay) | bit(A::daStartAmend),
         "申报成功,待缴款", 5},
        {0, 2, 3, -2, 1, bit(A::daStartAmend), "申报成功,缴款成功", 7},
        {0, 2, 3, -2, 3, bit(A::daFeedback) | bit(A::daCancel) | bit(A::daStartAmend), "申报成功,无需缴款", 8},
        {0, 2, 3, 2, 0, bit(A::daFeedback), "作废处理中", 5},
        {0, 2, 5, -2, 0, bit(A::daFeedback), "申报处理中", 4},
        {0, 2, 0, -2, 0, bit(A::daFeedback), "申报待反馈", 4},
        {0, 2, 4, -2, 0, bit(A::daFeedback), "申报失败", 4},
        {1, 1, 0, -2, 0, bit(A::daDeclare) | bit(A::daRevokeAmend), "待申报", 3},
        {0, 3, 0, -2, 0, bit(A::daDeclare), "", 99},
    };
    // A new record for each case keeps a flag of one row from leaking into the next.
    for (const auto& c : cases) {
        auto r = makeCom<TQWT_FLSD_DeclareInfo>();
        r->SetSBLX(c.sblx);
        r->SetSBBZ(c.sbbz);
        r->SetSBFKBZ(c.sbfkbz);
        r->SetZFBZ(c.zfbz);
        r->SetKKFKBZ(c.kkfkbz);
        // The mask is compared whole, so an action too many fails as surely as a missing one.
        EXPECT_EQ(r->GetAllowedActions(), c.actions) << c.text;
        EXPECT_EQ(statusText(r.get()), c.text);
        EXPECT_EQ(FLSDDeclareStatusCode(c.sbbz, c.sbfkbz, c.kkfkbz), c.code) << c.text;
    }
    auto r = makeCom<TQWT_FLSD_DeclareInfo>();
    std::string kind;
    r->GetBBLB(kind);
    EXPECT_EQ(kind, "SB0702");
    // A QDSY of 0 does not survive: it reads back as 1.
    r->SetQDSY(0);
    EXPECT_EQ(r->GetQDSY(), 1);
}

// P1 has two rows and P2 one, so the month holds 1000 + 500 + 300 = 1800 of income and 200 + 100 +
// 60 = 360 of tax. P3's 999 belongs to 201812 and must stay out.
TEST_F(DeclareTest, GetDeclareInfoCreatesTheMonthsRowWithItsTotals) {
    detail("P1", 1000, 200);
    detail("P1", 500, 100);
    detail("P2", 300, 60);
    detail("P3", 999, 99, "201812");  // another month
    ComPtr<IQWT_DeclareInfo> info;
    manager_->GetDeclareInfo(info);
    ASSERT_TRUE(info);
    // The state of a declaration just made: SBBZ 1 with no feedback, first in number, ZFBZ -2.
    EXPECT_EQ(info->GetSBBZ(), 1);
    EXPECT_EQ(info->GetSBFKBZ(), 0);
    EXPECT_EQ(info->GetSBCS(), 1);
    EXPECT_EQ(info->GetZFBZ(), -2);
    // Payees are counted, not rows: P1's two rows count once.
    EXPECT_EQ(info->GetSBRS(), 2);
    EXPECT_EQ(info->GetSRE(), money("1800"));
    EXPECT_EQ(info->GetYINGKJSE(), money("360"));
    EXPECT_EQ(info->GetYBTSE(), money("360"));
    EXPECT_EQ(statusText(info.get()), "待申报");
    std::string wysbh;
    info->GetWYSBH(wysbh);
    // The number has the shape that MakeDeclareFileName(0, 1) gives: seventeen digits after the
    // agent code, then 0 and the two-digit 01.
    EXPECT_TRUE(std::regex_match(wysbh, std::regex(std::string("SB0702_") + TestEnv::AgentCode + "_[0-9]{17}_0_01")))
        << wysbh;
    EXPECT_TRUE(manager_->CanDeclare());
    EXPECT_FALSE(manager_->IsDeclared());
    // The test has saved nothing itself, so this row shows that GetDeclareInfo stores the record
    // it makes.
    EXPECT_EQ(rows(std::string("KJYWRID = 12 AND SDYF = '") + TestEnv::Month + "' AND SBBZ = 1 AND SRE = 1800"), 1);

    // The same record again; a month that moved gets its own, with no rows zero totals.
    ComPtr<IQWT_DeclareInfo> again;
    manager_->GetDeclareInfo(again);
    // The pointers are compared: while the month stands, the manager hands out the same object, so
    // changes made through one holder are seen by the other.
    EXPECT_EQ(again.get(), info.get());
    // The second argument is the month the manager then works on. No detail row exists for 201902,
    // hence zero payees and zero income below.
    TestEnv::get().setMonths("201903", "201902");
    manager_->GetDeclareInfo(again);
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), info.get());
    std::string month;
    again->GetSDYF(month);
    EXPECT_EQ(month, "201902");
    EXPECT_EQ(again->GetSBRS(), 0);
    EXPECT_EQ(again->GetSRE(), Currency());
    // SetSDYF lasts only until the next GetSDYF.
    manager_->SetSDYF("201801");
    manager_->GetSDYF(month);
    EXPECT_EQ(month, "201902");

    // Another month loaded is saved as that month, not as the month the record was made for.
    detail("P9", 50, 5, "201811");
    ComPtr<IQWT_DeclareInfo> earlier;
    manager_->LoadData("201811", earlier);
    ASSERT_TRUE(earlier);
    earlier->GetSDYF(month);
    EXPECT_EQ(month, "201811");
    // The pair of counts pins where the 50 went: into a row for 201811 and not into the one for
    // 201902.
    EXPECT_EQ(rows("SDYF = '201811' AND SRE = 50 AND SBBZ = 1"), 1);
    EXPECT_EQ(rows("SDYF = '201902' AND SRE = 50"), 0);

    // Every month's current declaration.
    ComPtr<IQWT_DeclareInfos> list;
    // Three months have a declaration by now: the environment's own, 201902 and 201811. P3's month
    // has detail rows but has not been asked for yet.
    ASSERT_EQ(manager_->LoadDataList(0, list), 0);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(manager_->LoadDataListOf("not json", list), -1);
    // Asking for 201812 by condition gives one record although none was counted for it above; its
    // 999 comes from P3's detail row.
    ASSERT_EQ(manager_->LoadDataListOf(R"({"SDYF":"201812"})", list), 0);
    ASSERT_EQ(list->GetCount(), 1);
    ComPtr<IQWT_DeclareInfo> other;
    list->GetItem(0, other);
    EXPECT_EQ(other->GetSRE(), money("999"));
}

// Walks one declaration from made to in process to accepted, counting status entries after each
// save.
TEST_F(DeclareTest, StatusRecordIsWrittenOnceWhenTheDeclarationIsAccepted) {
    ComPtr<IQWT_DeclareInfo> info;
    manager_->GetDeclareInfo(info);
    ASSERT_TRUE(info);
    EXPECT_EQ(statusCount(), 0u);
    info->SetSBBZ(2);
    info->SetSBFKBZ(5);
    ASSERT_EQ(manager_->SaveDeclareInfo(info.get()), 0);
    EXPECT_EQ(statusCount(), 0u);  // in process is not followed
    info->SetSBFKBZ(3);
    ASSERT_EQ(manager_->SaveDeclareInfo(info.get()), 0);
    EXPECT_EQ(statusCount(), 1u);
    ASSERT_EQ(manager_->SaveDeclareInfo(info.get()), 0);
    EXPECT_EQ(statusCount(), 1u);  // the same state again
    EXPECT_TRUE(manager_->IsDeclared());
    // A record whose row is not stored yet writes nothing.
    auto fresh = makeCom<TQWT_FLSD_DeclareInfo>();
    // The copy carries the accepted state along, so the missing row for 209912 is what holds the
    // entry back.
    fresh->CopyFrom(info.get());
    fresh->SetSDYF("209912");
    ASSERT_EQ(manager_->SaveDeclareInfo(fresh.get()), 0);
    EXPECT_EQ(statusCount(), 1u);
}

// The record is made before the detail rows exist and so starts with zero totals; Summarize has to
// read them anew, update the record and store it.
TEST_F(DeclareTest, SummarizeSavesTheMonthsTotalsThroughTheManager) {
    ComPtr<IQWT_DeclareInfo> info;
    manager_->GetDeclareInfo(info);
    ASSERT_TRUE(info);
    detail("P1", 1000, 200);
    detail("P2", 2000, 400);
    auto error = CreateErrorInfo();
    ASSERT_TRUE(Summarize(manager_.get(), info.get(), error.get()));
    EXPECT_EQ(info->GetSBRS(), 2);
    EXPECT_EQ(info->GetSBRC(), 2);
    EXPECT_EQ(info->GetSRE(), money("3000"));
    EXPECT_EQ(info->GetYNSE(), money("600"));
    EXPECT_EQ(rows("SBRC = 2 AND YNSE = 600"), 1);
    // Without a record the summary fails with error code 1 rather than touching the null pointer.
    EXPECT_FALSE(Summarize(manager_.get(), nullptr, error.get()));
    EXPECT_EQ(error->GetErrorCode(), 1);

    // A totals query that cannot run fails the summary and changes nothing.
    run("ALTER TABLE QWT_FLSD_MXB RENAME TO QWT_FLSD_MXB_AWAY", {});
    // The result is held back until the table has its name again: the later detail rows and
    // TearDown need it, whatever the checks find.
    const bool summarized = Summarize(manager_.get(), info.get(), error.get());
    run("ALTER TABLE QWT_FLSD_MXB_AWAY RENAME TO QWT_FLSD_MXB", {});
    EXPECT_FALSE(summarized);
    std::string text;
    error->GetErrorMsg(text);
    // rfind from position 0 tests the beginning only, leaving room for further text after the
    // general message.
    EXPECT_EQ(text.rfind("执行数据库操作失败，请联系主管税务机关。", 0), 0u) << text;
    EXPECT_EQ(info->GetSRE(), money("3000"));

    // A month total past the range of money is refused naming it, and the stored totals stay.
    detail("P3", 500000000000000, 0);
    // Each amount can be stored by itself; it is the sum with the 3000 already there,
    // 1000000000003000, that is refused.
    detail("P4", 500000000000000, 0);
    EXPECT_FALSE(Summarize(manager_.get(), info.get(), error.get()));
    error->GetErrorMsg(text);
    EXPECT_EQ(text, "金额合计超出范围：申报表的收入额的合计超过了最大范围，请检查！");
    EXPECT_EQ(info->GetSRE(), money("3000"));
    EXPECT_EQ(rows("SBRC = 2 AND YNSE = 600"), 1);
}

// Covers the month's payee list, then a chain of one normal return and two amendments, of which
// the third is never saved.
TEST_F(DeclareTest, PayeesOfTheMonthAndTheAmendedDeclaration) {
    detail("P1", 1, 0);
    detail("50_NCXYS0000000000", 1, 0);
    detail("50_HZSB0000000000", 1, 0);
    detail("P2", 1, 0);
    ComPtr<IStringList> ids;
    ASSERT_EQ(manager_->LoadAllNsridListBySDYF(TestEnv::Month, ids, nullptr), 0);
    std::string text;
    ids->GetText(text);
    // The two collective payees are left out, and each remaining id ends with its own line break.
    EXPECT_EQ(text, "P1\r\nP2\r\n");

    auto normal = makeCom<TQWT_FLSD_DeclareInfo>();
    normal->SetKJYWRID(TestEnv::AgentId);
    normal->SetSDYF(TestEnv::Month);
    normal->SetSBCS(1);
    normal->SetWYSBH("N1");
    ASSERT_EQ(manager_->SaveDeclareInfo(normal.get()), 0);
    auto amend2 = makeCom<TQWT_FLSD_DeclareInfo>();
    amend2->CopyFrom(normal.get());
    amend2->SetSBLX(1);
    amend2->SetSBCS(2);
    amend2->SetWYSBH("A2");
    ASSERT_EQ(manager_->SaveDeclareInfo(amend2.get()), 0);
    auto amend3 = makeCom<TQWT_FLSD_DeclareInfo>();
    amend3->CopyFrom(amend2.get());
    amend3->SetSBCS(3);
    ComPtr<IQWT_DeclareInfo> found;
    // From the third declaration the look-up must pass over the saved amendment A2 and reach N1.
    manager_->GetNormalDeclareByAmend(amend3.get(), found);
    ASSERT_TRUE(found);
    found->GetWYSBH(text);
    EXPECT_EQ(text, "N1");
    ComPtr<IQWT_DeclareInfo> none;
    // A normal return has no other one behind it, so the result stays null.
    manager_->GetNormalDeclareByAmend(normal.get(), none);
    EXPECT_FALSE(none);
    // The table holds rows of this month alone, and with none for the next month the answer is -1.
    EXPECT_EQ(manager_->IsDeclaredNextSDYF(normal.get()), -1);
    EXPECT_EQ(manager_->GenerateReport(normal.get(), "", nullptr), 0);
    // The workflows of sending and amending are not in this library: they say so.
    EXPECT_EQ(manager_->Declare(normal.get(), nullptr), -1);
    ComPtr<IErrorInfo> error;
    // The return value says only that the call failed; the reason is fetched from the manager
    // separately.
    manager_->GetErrorInfo(error);
    error->GetErrorMsg(text);
    EXPECT_FALSE(text.empty());
}

}  // namespace
}  // namespace qwt::classinc::test
