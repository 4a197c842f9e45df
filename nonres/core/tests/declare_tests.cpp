// The non-resident declaration: the month's record made and stored on demand, the status entry
// other programs follow (only after the row is stored, once per accepted change), the actions and
// status texts per state, the workflow guard's order, the per-item summary table and the month
// summary over both income tables, and both as an item's save leaves them; the declaration desk's
// rules: what the family finds about its items, payees, invitations and schedules gives the
// findings in the desk's order and decides the send, the feedback shown per record state, the
// gates before a send and an export.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/bo/declare/desk.h"
#include "kernel/db/declarestore.h"
#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"
#include "nonres/core/category/category_manager.h"
#include "nonres/core/declare/declare_manager.h"
#include "nonres/core/declare/declare_schema.h"
#include "nonres/core/records/declareinfo.h"
#include "nonres/core/declare/desk.h"
#include "nonres/core/declare/sbcb.h"
#include "nonres/core/declare/summarize.h"
#include "nonres/core/managers/base.h"
#include "nonres/core/records/taxitem_wages.h"
#include "nonres/core/tests/support/nrcategory.h"
#include "nonres/core/tests/support/nrenv.h"
#include "nonres/core/tests/support/wagemanager.h"
#include "platform/win/ini.h"
#include "testing/support/checks.h"
#include "wagetax/core/records/declare_info.h"

namespace qwt::nonres::test {
namespace fjm_declare_cases {  // named: batched compilation puts other files beside this one

using testsupport::exec;
using testsupport::QueryRows;

// Reads the manager's last error. Without an error object the text is empty and code becomes 0, so
// a caller that must tell "no error" from "an error without text" has to ask for the code as well.
std::string fjmErrorText(IFJMDeclareManager* m, std::int32_t* code = nullptr) {
    ComPtr<IErrorInfo> e;
    m->GetErrorInfo(e);
    std::string text;
    if (e) e->GetErrorMsg(text);
    if (code) *code = e ? e->GetErrorCode() : 0;
    return text;
}

std::string fjmStatusFile() { return DeclareStatusFileName(); }
// Counts the keys under the agent's section of the status file. clean() empties tables but not
// this file, so entries from earlier cases can still be there: compare a count with one taken
// before, not with a fixed number.
std::size_t fjmStatusCount() { return win::ReadIniKeys(fjmStatusFile(), TestEnv::AgentCode).size(); }

// Builds a record of the test agent without storing it. The defaults describe a month with no
// payment answer, no invalidation (-2, the value a newly made record is stored with) and sblx 0;
// the tests vary the state from there.
ComPtr<IQWT_DeclareInfo> fjmRecord(const std::string& sdyf, std::int32_t sbcs, std::int32_t sbbz, std::int32_t sbfkbz,
                                   std::int32_t kkfkbz = 0, std::int32_t zfbz = -2, std::int32_t sblx = 0) {
    ComPtr<IQWT_DeclareInfo> r = NewFJMDeclareInfo();
    r->SetKJYWRID(TestEnv::AgentId);
    r->SetSDYF(sdyf);
    r->SetSBCS(sbcs);
    r->SetSBBZ(sbbz);
    r->SetSBFKBZ(sbfkbz);
    r->SetKKFKBZ(kkfkbz);
    r->SetZFBZ(zfbz);
    r->SetSBLX(sblx);
    // The id is derived from month and count, so month 201906 with count 1 gives
    // "SB0703_201906_1". Two records built for the same month and count therefore carry the same
    // id, which the tests use to store one record twice.
    r->SetWYSBH("SB0703_" + sdyf + "_" + std::to_string(sbcs));
    return r;
}

class FJMDeclareTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_NRENV();
        db_ = TestEnv::get().db();
        EnsureFJMDeclareSchema(db_.get());
        NonresDatabase();  // the income tables of the library
        // This layout applies only when the table is not there yet; IF NOT EXISTS leaves an
        // existing one with its own columns. The table must exist before clean(), whose DELETE
        // would fail without it.
        exec("CREATE TABLE IF NOT EXISTS QWT_FJM_FLDSDB (KJYWRID INTEGER NOT NULL, NSRID TEXT, SDYF TEXT, SDXM TEXT, "
             "SRE NUMERIC, YNSE NUMERIC, YINGKJSE NUMERIC, YKJSE NUMERIC, YBTSE NUMERIC, WYID TEXT)");
        clean();
        impl_ = makeCom<TFJMDeclareManager>();
        // The same object is held twice: manager_ for calls through the interface, impl_ for
        // GuardWorkflow, which a test calls on the class directly.
        manager_ = ComPtr<IFJMDeclareManager>(static_cast<IFJMDeclareManager*>(impl_.get()));
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp was skipped or failed, so the environment is
        // asked again before the database is touched.
        if (TestEnv::get().ok()) clean();
    }
    void clean() {
        // Both triggers in these tests share this name, so one drop covers either. One left behind
        // by a case that stopped early, or that relies on this cleanup, would refuse stores in the
        // next case.
        exec("DROP TRIGGER IF EXISTS fjm_refuse_store");
        exec("DELETE FROM QWT_FJM_SBZB");
        exec("DELETE FROM QWT_FJM_SBCB");
        exec("DELETE FROM QWT_FJM_LDSDB");
        exec("DELETE FROM QWT_FJM_FLDSDB");
    }
    std::vector<testsupport::TextRow> rows(const std::string& sql) { return QueryRows(db_.get(), sql); }

    ComPtr<IDBMechanism> db_;
    ComPtr<TFJMDeclareManager> impl_;
    ComPtr<IFJMDeclareManager> manager_;
};

TEST_F(FJMDeclareTest, TheMonthsFirstRecordIsMadeAndStoredOnDemandThenCached) {
    ComPtr<IQWT_DeclareInfo> first;
    manager_->GetDeclareInfo(first);
    ASSERT_TRUE(first) << fjmErrorText(manager_.get());
    // The load found no record and says so, though the caller goes on with a new one.
    EXPECT_EQ(fjmErrorText(manager_.get()), kFJMNoMonthRecord);
    auto stored = rows("SELECT SDYF, SBCS, ZFBZ, MARK, WYSBH, SCSJ FROM QWT_FJM_SBZB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["SDYF"], TestEnv::Month);
    EXPECT_EQ(stored[0]["SBCS"], "1");
    EXPECT_EQ(stored[0]["ZFBZ"], "-2");
    // A record made on demand is stored with MARK -1, while one that goes through SaveDeclareInfo
    // gets 0, as checked further down. The two ways of storing a record must stay distinguishable.
    EXPECT_EQ(stored[0]["MARK"], "-1");
    // rfind with position 0 is a starts-with test. Only the start of the id and its last five
    // characters are compared; what stands between them is left open.
    EXPECT_EQ(stored[0]["WYSBH"].rfind(std::string("SB0703_") + TestEnv::AgentCode + "_", 0), 0u);
    EXPECT_EQ(stored[0]["WYSBH"].substr(stored[0]["WYSBH"].size() - 5), "_0_01");
    EXPECT_FALSE(stored[0]["SCSJ"].empty());

    // The row is removed behind the manager's back. Getting the same pointer again while the table
    // stays empty proves that the second call is answered from the cache, with neither a reload
    // nor a new store.
    exec("DELETE FROM QWT_FJM_SBZB");
    ComPtr<IQWT_DeclareInfo> again;
    manager_->GetDeclareInfo(again);
    EXPECT_EQ(again.get(), first.get());
    EXPECT_TRUE(rows("SELECT * FROM QWT_FJM_SBZB").empty());

    // A store of the record writes MARK 0; the newest count of the month is what a load gives.
    ASSERT_EQ(manager_->SaveDeclareInfo(fjmRecord(TestEnv::Month, 2, 0, 0).get()), 0);
    // Count 1 is stored after count 2, so a load that took the row stored last would give 1. The
    // expected 2 shows that the highest SBCS decides, not the order of the stores.
    ASSERT_EQ(manager_->SaveDeclareInfo(fjmRecord(TestEnv::Month, 1, 2, 3).get()), 0);
    EXPECT_EQ(rows("SELECT MARK FROM QWT_FJM_SBZB WHERE SBCS = 2")[0]["MARK"], "0");
    ComPtr<IQWT_DeclareInfo> loaded;
    // LoadData hands its result to the caller's pointer and does not replace the cached record:
    // the last check of this test still finds the first one.
    manager_->LoadData(TestEnv::Month, loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetSBCS(), 2);
    EXPECT_TRUE(queryAs<IFJMDeclareInfo>(loaded.get()));

    // The same month in other letter case keeps the cached record.
    manager_->SetSDYF(TestEnv::Month);
    // The table now holds other records of the month, yet the cached one is returned. Setting the
    // month that is already set must not drop it, or callers holding the record would go on with a
    // different object than the manager.
    manager_->GetDeclareInfo(again);
    EXPECT_EQ(again.get(), first.get());
}

TEST_F(FJMDeclareTest, ARecordOfAnotherFamilyIsRefused) {
    // A declaration record of the wage tax family offers the same IQWT_DeclareInfo interface, so
    // the compiler accepts it here. The manager has to find out at run time that it is not one of
    // its own.
    auto other = makeCom<wagetax::TYKYJDeclareInfo>();
    std::int32_t code = 0;
    EXPECT_EQ(manager_->SaveDeclareInfo(other.get()), -1);
    EXPECT_EQ(fjmErrorText(manager_.get(), &code), "参数异常，非非居民代扣代缴报表不可保存。");
    EXPECT_EQ(code, 1);
    // Declare refuses the foreign record too, with a shorter text of its own. That text takes the
    // place of the one SaveDeclareInfo left, so an error must be read before the next call.
    EXPECT_EQ(manager_->Declare(other.get(), nullptr), -1);
    EXPECT_EQ(fjmErrorText(manager_.get()), "参数异常。");
    EXPECT_TRUE(rows("SELECT * FROM QWT_FJM_SBZB").empty());
}

TEST_F(FJMDeclareTest, TheStatusEntryFollowsOnlyAStoredAcceptedChangeOnce) {
    ASSERT_EQ(manager_->SaveDeclareInfo(fjmRecord("201906", 1, 2, 5).get()), 0);
    // The baseline is taken after the first store, so whatever that store wrote to the status file
    // is already counted and only the changes below make a difference.
    const std::size_t before = fjmStatusCount();

    // A store that fails leaves neither the row nor an entry.
    exec("CREATE TRIGGER fjm_refuse_store BEFORE INSERT ON QWT_FJM_SBZB BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Same month and count as the stored record, with SBFKBZ going from 5 to 3. Storing it is a
    // change of an existing record, not a new one.
    auto accepted = fjmRecord("201906", 1, 2, 3, 0);
    // The trigger fires before an INSERT, and the store fails although the record is already in
    // the table. So a changed record is written through an INSERT as well.
    EXPECT_EQ(manager_->SaveDeclareInfo(accepted.get()), -1);
    EXPECT_NE(fjmErrorText(manager_.get()).find(kFJMDeclareDbFailed), std::string::npos);
    EXPECT_EQ(fjmStatusCount(), before);
    // The old value 5 is still readable, so nothing of the refused store stuck, not even a removal
    // of the earlier row. A store that lost the old row before failing would be caught here.
    EXPECT_EQ(rows("SELECT SBFKBZ FROM QWT_FJM_SBZB WHERE SDYF = '201906'")[0]["SBFKBZ"], "5");
    exec("DROP TRIGGER fjm_refuse_store");

    // From "being processed" to "declared": one entry; the same state stored again: none more.
    ASSERT_EQ(manager_->SaveDeclareInfo(accepted.get()), 0);
    EXPECT_EQ(fjmStatusCount(), before + 1);
    // The entry belongs to the change of state, not to the act of storing. Without a comparison
    // with the state stored before, programs that follow the file would see the same acceptance
    // twice.
    ASSERT_EQ(manager_->SaveDeclareInfo(accepted.get()), 0);
    EXPECT_EQ(fjmStatusCount(), before + 1);
    const std::string text = DeclareStatusText(accepted.get(), kFJMStatusFamily);
    EXPECT_NE(text.find("\"sbzt\":\"申报成功,待缴款\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"bblb\":\"3\""), std::string::npos) << text;
}

TEST(FJMDeclareInfo, ActionsAndStatusTextsFollowTheState) {
    struct Case {
        // sblx comes first here but is the last parameter of fjmRecord; the loop below puts it in
        // its place. All five are plain integers, so a wrong order would compile.
        std::int32_t sblx, sbbz, sbfkbz, kkfkbz, zfbz;
        std::vector<TDeclareAction> actions;
        const char* text;
    };
    using A = TDeclareAction;
    // The later stage wins. With SBBZ 2 and SBFKBZ 3, cancelling is allowed while kkfkbz is 0 or 3
    // but not once it is 1. On that paid record zfbz 2 leaves feedback alone, while zfbz 0, a
    // failed invalidation, gives back the same action as -2 but another text. sblx 1 adds the
    // revoking of the amendment to an unsent record.
    const Case cases[] = {
        {0, 0, 0, 0, -2, {A::daDeclare}, "待申报"},
        {1, 0, 0, 0, -2, {A::daDeclare, A::daRevokeAmend}, "待申报"},
        {0, 2, 0, 0, -2, {A::daFeedback}, "申报待反馈"},
        {0, 2, 5, 0, -2, {A::daFeedback}, "申报处理中"},
        {0, 2, 4, 0, -2, {A::daFeedback}, "申报失败"},
        {0, 2, 3, 0, -2, {A::daFeedback, A::daCancel, A::daPay, A::daStartAmend}, "申报成功,待缴款"},
        {0, 2, 3, 1, -2, {A::daStartAmend}, "申报成功,缴款成功"},
        {0, 2, 3, 3, -2, {A::daFeedback, A::daCancel, A::daStartAmend}, "申报成功,无需缴款"},
        {0, 2, 3, 1, 2, {A::daFeedback}, "作废处理中"},
        {0, 2, 3, 1, 0, {A::daStartAmend}, "申报成功,作废失败"},
    };
    for (const Case& c : cases) {
        auto r = fjmRecord("201906", 1, c.sbbz, c.sbfkbz, c.kkfkbz, c.zfbz, c.sblx);
        TDeclareActions expected = 0;
        // The expected actions are joined into one bit set and compared as a whole, so an action
        // allowed too many fails the test just as a missing one does.
        for (A a : c.actions) expected |= declareActionBit(a);
        EXPECT_EQ(r->GetAllowedActions(), expected) << c.text;
        std::string text;
        r->GetStatusText(text);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(FJMDeclareTest, TheWorkflowGuardChecksTheMonthWhereEachOperationDoes) {
    // A record sent and accepted: Declare is not allowed, FeedBack is.
    auto early = fjmRecord("201908", 1, 2, 3);
    // The state forbids Declare as well, yet the text is the one about the month: Declare checks
    // the month before the state.
    EXPECT_EQ(manager_->Declare(early.get(), nullptr), -1);
    EXPECT_EQ(fjmErrorText(manager_.get()), "系统当前不支持2019年8月及之前属期的申报表操作。");
    // SBBZ 2 allows feedback, so the month is the only reason left to refuse.
    EXPECT_EQ(manager_->FeedBack(early.get(), nullptr), -1);
    EXPECT_EQ(fjmErrorText(manager_.get()), "系统当前不支持2019年8月及之前属期的申报表操作。");
    auto unsent = fjmRecord("201908", 1, 0, 0);
    // Here both reasons apply and the state's text comes back: FeedBack checks the state first and
    // the month second, the reverse of Declare. Bringing the two into one order would change the
    // text users see.
    EXPECT_EQ(manager_->FeedBack(unsent.get(), nullptr), -1);
    EXPECT_EQ(fjmErrorText(manager_.get()), "当前申报记录不能执行获取反馈操作。");
    // 201909 is the first month past the limit. With the month accepted, the state's refusal of
    // Declare becomes visible.
    auto sent = fjmRecord("201909", 1, 2, 3);
    EXPECT_EQ(manager_->Declare(sent.get(), nullptr), -1);
    EXPECT_EQ(fjmErrorText(manager_.get()), "当前申报记录不可执行申报操作。");
    // The guard is asked directly because FeedBack itself would go on to the real work once the
    // guard lets it through.
    EXPECT_TRUE(impl_->GuardWorkflow(TFJMDeclareManager::WorkflowOp::FeedBack, sent.get()));
    // A missing record is answered with an error text of this operation's own, not with a crash or
    // the text about the state.
    EXPECT_EQ(manager_->StartAmend(nullptr, nullptr), -1);
    EXPECT_EQ(fjmErrorText(manager_.get()), "启动更正参数异常，请联系主管税务机关。");
}

TEST_F(FJMDeclareTest, TheSummaryRowIsAZeroRecordUntilWrittenAndAnInsertOfItsKeyUpdates) {
    auto sbcb = makeCom<TQWT_FJM_SBCBManager>();
    ComPtr<IQWT_FJM_SBCBItem> row;
    // Asking for a row that does not exist succeeds with 0. The caller gets a record with agent
    // and month filled in and zero figures, and the table stays empty until a save.
    ASSERT_EQ(sbcb->GetSBCBItem(row, "201906", "0101"), 0);
    std::string kjyf;
    row->GetKJYF(kjyf);
    EXPECT_EQ(kjyf, "201906");
    EXPECT_EQ(row->GetKJYWRID(), TestEnv::AgentId);
    EXPECT_EQ(row->GetSBRC(), 0);
    EXPECT_EQ(row->GetSRE(), Currency());
    EXPECT_TRUE(rows("SELECT * FROM QWT_FJM_SBCB").empty());

    row->SetSBRC(3);
    // Three decimals on purpose: 100.126 must come back as 100.13 after the store and the read, so
    // amounts end up rounded to two places.
    row->SetSRE(*Currency::parse("100.126"));
    row->SetYINGKJSE(*Currency::parse("20.5"));
    ASSERT_EQ(sbcb->SaveObject(row.get(), "SAVETYPE=INSERT", nullptr), 0);
    row->SetSBRC(4);
    // The key is already stored, so this INSERT has to change the row, leaving one row with SBRC
    // 4. The command is accepted with and without the closing semicolon.
    ASSERT_EQ(sbcb->SaveObject(row.get(), "SAVETYPE=INSERT;", nullptr), 0);
    auto stored = rows("SELECT SBRC, SRE, YINGKJSE FROM QWT_FJM_SBCB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["SBRC"], "4");
    ComPtr<IQWT_FJM_SBCBItem> back;
    ASSERT_EQ(sbcb->GetSBCBItem(back, "201906", "0101"), 0);
    EXPECT_EQ(back->GetSRE(), *Currency::parse("100.13"));
    EXPECT_EQ(back->GetYINGKJSE(), *Currency::parse("20.50"));
    // A SAVETYPE the manager does not know is refused with -1 instead of being treated as one of
    // the known kinds.
    EXPECT_EQ(sbcb->SaveObject(row.get(), "SAVETYPE=MERGE", nullptr), -1);

    // A list stops at its first failing row; its own transaction takes the rows before back.
    ComPtr<IQWT_FJM_SBCBItems> list;
    sbcb->NewSBCBItems(list);
    ComPtr<IQWT_FJM_SBCBItem> good, bad;
    sbcb->GetSBCBItem(good, "201907", "0101");
    sbcb->GetSBCBItem(bad, "201907", "0FAIL");
    // The good row has to come first. With the failing row in front nothing would have been
    // written before the failure, and the empty table below would say nothing about taking rows
    // back.
    list->Add(good.get());
    list->Add(bad.get());
    // The WHEN clause limits the refusal to item code 0FAIL, so the row before it is really
    // inserted. clean() drops this trigger; the test itself does not.
    exec("CREATE TRIGGER fjm_refuse_store BEFORE INSERT ON QWT_FJM_SBCB WHEN NEW.SDXM = '0FAIL' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(sbcb->SaveObjects(list.get(), "SAVETYPE=INSERT"), -1);
    EXPECT_TRUE(rows("SELECT * FROM QWT_FJM_SBCB WHERE SDYF = '201907'").empty());
    ComPtr<IQWT_FJM_SBCBItems> none;
    sbcb->NewSBCBItems(none);
    // An empty list counts as a failed save, not as a save with nothing to do.
    EXPECT_EQ(sbcb->SaveObjects(none.get(), "SAVETYPE=INSERT"), -1);
    ComPtr<IQWT_FJM_SBCBItems> month;
    // For a month without rows the call succeeds but hands back no list at all. A caller must test
    // the pointer as well as the result before walking it.
    ASSERT_EQ(sbcb->GetSBCBItems(month, "201907"), 0);
    EXPECT_FALSE(month);
}

TEST_F(FJMDeclareTest, TheMonthSummaryCountsEachPayeeOnceOverBothTablesAndAFailedTotalChangesNothing) {
    ASSERT_TRUE(RegisterFakeItemManagers());
    UseFakeCategories();
    ResetSummaryTables();
    // The rows write the agent as 12, which has to match TestEnv::AgentId. P3 lies in another
    // month and P4 belongs to agent 99; their nines would show up in the totals if either filter
    // were dropped.
    exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, YNSE, YINGKJSE, YKJSE, YBTSE) VALUES "
         "(12, 'P1', '201906', '0101', 1000.5, 100, 100, 40, 60), (12, 'P2', '201906', '0101', 500, 50, 50, 0, 50), "
         "(12, 'P3', '201905', '0101', 9, 9, 9, 9, 9), (99, 'P4', '201906', '0101', 9, 9, 9, 9, 9)");
    exec("INSERT INTO QWT_FJM_FLDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, YNSE, YINGKJSE, YKJSE, YBTSE) VALUES "
         "(12, 'P1', '201906', '0701', 200.25, 40.05, 40.05, 0, 40.05)");
    ComPtr<IQWT_DeclareInfo> declare = fjmRecord("201906", 1, 0, 0);
    auto error = CreateErrorInfo();
    ASSERT_TRUE(Summarize(declare.get(), error.get())) << [&] {
        std::string t;
        error->GetErrorMsg(t);
        return t;
    }();
    // P1 has a row in each table and P2 has one: two payees, three rows. The income is 1000.5 +
    // 500 + 200.25 = 1700.75 and YBTSE is 60 + 50 + 40.05 = 150.05. Adding up payees per table
    // would give 3 instead of 2.
    EXPECT_EQ(declare->GetSBRS(), 2);
    EXPECT_EQ(declare->GetSBRC(), 3);
    EXPECT_EQ(declare->GetSRE(), *Currency::parse("1700.75"));
    EXPECT_EQ(declare->GetYNSE(), *Currency::parse("190.05"));
    EXPECT_EQ(declare->GetYKJSE(), *Currency::parse("40"));
    EXPECT_EQ(declare->GetYBTSE(), *Currency::parse("150.05"));
    // The record was never saved by the test, so this row comes from Summarize, which stores the
    // record after filling in the totals.
    auto stored = rows("SELECT SBRS, SBRC FROM QWT_FJM_SBZB WHERE SDYF = '201906'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["SBRS"], "2");

    // A month without rows gives zeros and is stored all the same.
    ComPtr<IQWT_DeclareInfo> empty = fjmRecord("201812", 1, 0, 0);
    // Preset to 7 so that the zero expected below must have been written by the summary rather
    // than left from the start.
    empty->SetSBRS(7);
    ASSERT_TRUE(Summarize(empty.get(), error.get()));
    EXPECT_EQ(empty->GetSBRS(), 0);
    EXPECT_EQ(empty->GetSRE(), Currency());

    // A totals query that cannot run fails the summary and leaves the record as it was.
    exec("ALTER TABLE QWT_FJM_FLDSDB RENAME TO QWT_FJM_FLDSDB_AWAY");
    ComPtr<IQWT_DeclareInfo> failing = fjmRecord("201906", 1, 0, 0);
    // 42 marks the record as untouched. It survives only if the totals are complete before the
    // first one is written into the record.
    failing->SetSBRC(42);
    EXPECT_FALSE(Summarize(failing.get(), error.get()));
    // The table gets its name back before anything is checked, since clean() and the later cases
    // need it under that name.
    exec("ALTER TABLE QWT_FJM_FLDSDB_AWAY RENAME TO QWT_FJM_FLDSDB");
    EXPECT_EQ(failing->GetSBRC(), 42);
    EXPECT_EQ(error->GetErrorCode(), 1);
    std::string text;
    error->GetErrorMsg(text);
    EXPECT_NE(text.find(kFJMDeclareDbFailed), std::string::npos);
    // A null record is refused with a text of its own. It replaces the database error still held
    // by the same error object.
    EXPECT_FALSE(Summarize(nullptr, error.get()));
    error->GetErrorMsg(text);
    EXPECT_EQ(text, "未指定申报信息。");
}

TEST_F(FJMDeclareTest, AMonthTotalPastTheRangeOfMoneyIsRefusedInChineseAndNothingIsStored) {
    ASSERT_TRUE(RegisterFakeItemManagers());
    UseFakeCategories();
    ResetSummaryTables();
    // Each table's sum fits; their total passes the largest amount money can hold.
    exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, YNSE, YINGKJSE, YKJSE, YBTSE) VALUES "
         "(12, 'P1', '201906', '0101', 500000000000000, 1, 1, 0, 1)");
    // Together the two rows make 1,000,000,000,000,000, above the limit of about
    // 922,337,203,685,477.58, while each half lies well below it. A check made per table would
    // miss this.
    exec("INSERT INTO QWT_FJM_FLDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, YNSE, YINGKJSE, YKJSE, YBTSE) VALUES "
         "(12, 'P2', '201906', '0701', 500000000000000, 1, 1, 0, 1)");
    ComPtr<IQWT_DeclareInfo> declare = fjmRecord("201906", 1, 0, 0);
    declare->SetSBRC(42);
    auto error = CreateErrorInfo();
    EXPECT_FALSE(Summarize(declare.get(), error.get()));
    std::string text;
    error->GetErrorMsg(text);
    // The message names the total that did not fit, here the income of the declaration form, so
    // the range error can be traced to one figure.
    EXPECT_EQ(text, "金额合计超出范围：申报表的收入额的合计超过了最大范围，请检查！");
    EXPECT_EQ(declare->GetSBRC(), 42);
    EXPECT_TRUE(rows("SELECT SBRS FROM QWT_FJM_SBZB WHERE SDYF = '201906'").empty());

    // One less in the total fits and is stored.
    exec("UPDATE QWT_FJM_FLDSDB SET SRE = 100");
    // The same record is used again after the refusal: a failed summary must leave it fit for
    // another try. The total is now 500000000000000 + 100.
    ASSERT_TRUE(Summarize(declare.get(), error.get()));
    EXPECT_EQ(declare->GetSRE(), *Currency::parse("500000000000100"));
    EXPECT_EQ(rows("SELECT SBRS FROM QWT_FJM_SBZB WHERE SDYF = '201906'").size(), 1u);
}

TEST_F(FJMDeclareTest, PayeesOfTheMonthAreListedOnceAcrossBothTables) {
    exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM) VALUES (12, 'P1', '201906', '0101'), "
         "(12, 'P2', '201906', '0101')");
    exec("INSERT INTO QWT_FJM_FLDSDB (KJYWRID, NSRID, SDYF, SDXM) VALUES (12, 'P1', '201906', '0701')");
    ComPtr<IStringList> list;
    // P1 is in both tables and must appear once, giving two entries. The checks below ask whether
    // a payee is listed, not where, so the order of the list is not promised.
    ASSERT_EQ(manager_->LoadAllNsridListBySDYF("201906", list, nullptr), 0);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_GE(list->IndexOf("P1"), 0);
    EXPECT_GE(list->IndexOf("P2"), 0);
}


// ---- the summaries a save leaves ---------------------------------------------------------------

// The figures of one summary: payees, rows and the amounts (MSSD only on the item's row).
struct SummaryFigures {
    std::int32_t payees, rows;
    // expectMonth does not read mssd, which is why the month figures in the table below leave it
    // null. expectItem does read it, so an item's figures must always give a value.
    const char *sre, *mssd, *ynse, *yingkjse, *ykjse, *ybtse;
};

// Rows of the month stored before the save ("$A" the agent, "$M" the month), the records the save
// writes (payee, income; none: the item's month deleted), and what the item's summary row and the
// month's declaration record then hold.
struct SavedMonthCase {
    const char* what;
    const char* labour;  // VALUES of QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, MSSD, YNSE, YINGKJSE, YKJSE, YBTSE)
    const char* other;   // the same columns of QWT_FJM_FLDSDB
    std::vector<std::pair<const char*, const char*>> saved;
    SummaryFigures item, month;
};

ComPtr<IQWT_FJM_TaxItem> newWageRecord() {
    auto r = makeCom<TQWT_FJM_TaxItemWJRZCGZXJ>();
    return ComPtr<IQWT_FJM_TaxItem>(static_cast<IQWT_FJM_TaxItem*>(r.get()));
}

// A wage item's save through its manager with the declaration's own summary store: the item's
// summary row (read back through the manager's totals) and the month's declaration record over
// both income tables.
class FJMSavedSummaryTest : public FJMDeclareTest {
protected:
    void SetUp() override {
        FJMDeclareTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone. Without
        // this check the code below would run on without a database.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(RegisterFakeItemManagers());
        UseFakeCategories();
        // The summary rows' manager, the factory's service as the store reaches it.
        static const auto summaryRows = makeCom<TQWT_FJM_SBCBManager>();
        // The static above keeps the manager alive for the whole run, so the registered pointer
        // does not depend on the life of a single fixture object.
        RegisterForTheCase(IQWT_FJM_SBCBManager::IID, static_cast<IQWT_FJM_SBCBManager*>(summaryRows.get()));
        InstallFJMSummaryStore();
        ResetSummaryTables();
        ASSERT_TRUE(declaration());
        // This is the declaration manager that the category manager hands out, not manager_ of the
        // base class. It keeps the month's record between calls, so month and record are set
        // afresh for each test.
        declaration()->SetSDYF(TestEnv::Month);
        declaration()->ResetDeclareInfo();
        wages_ = makeCom<StandInWageManager>(&newWageRecord,
                                             std::vector<StandInColumn>{{"姓名", "XM", 0, false},
                                                                        {"证件号码", "ZZHM", 0, false},
                                                                        {"收入额", "SRE", 2, false},
                                                                        {"所得月份", "SDYF", 0, false}});
        ASSERT_EQ(wages_->Init(), 0);
    }
    void TearDown() override {
        // Undoes InstallFJMSummaryStore before the tables are cleaned, so tests that run later do
        // not save through the declaration's summary store.
        RemoveFJMSummaryStore();
        FJMDeclareTest::TearDown();
    }
    // Gives null when there is no category manager or it has no declaration manager. SetUp asserts
    // on this once, and the tests then use the result without asking again.
    static ComPtr<IFJMDeclareManager> declaration() {
        ComPtr<IQWT_FJM_CategoryManager> category = qwt::GetFJMCategoryManager();
        ComPtr<IFJMDeclareManager> declare;
        if (category) category->GetDeclareManager(declare);
        return declare;
    }
    // Empty values mean no rows; without the early return the statement would end after VALUES and
    // fail. The columns include MSSD, which the inserts of the earlier tests leave out.
    void store(const char* table, const char* values) {
        if (!*values) return;
        exec(std::string("INSERT INTO ") + table +
             " (KJYWRID, NSRID, SDYF, SDXM, SRE, MSSD, YNSE, YINGKJSE, YKJSE, YBTSE) VALUES " +
             replaceAll(replaceAll(values, "$A", std::to_string(TestEnv::AgentId)), "$M", TestEnv::Month));
    }
    std::string error() {
        ComPtr<IErrorInfo> e;
        wages_->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        return text;
    }
    // No records means the item's month is deleted, with a null list; otherwise the records are
    // inserted. Income is the only amount set on them, so the tax figures expected in the table
    // below come from the rows stored beforehand.
    std::int32_t save(const std::vector<std::pair<const char*, const char*>>& records) {
        std::string cmd = records.empty() ? "SAVETYPE=DELFFYF;" : "SAVETYPE=INSERT;";
        ComPtr<IQWT_FJM_TaxItems> items;
        wages_->NewTaxItems(items);
        for (const auto& [nsrid, sre] : records) {
            ComPtr<IQWT_FJM_TaxItem> r;
            // The EXPECT form is needed here: GoogleTest's ASSERT macros return without a value
            // and so do not compile in a function that returns one.
            EXPECT_EQ(wages_->NewTaxItem(r, ""), 0) << error();
            auto payee = NewPayee(nsrid, nsrid);
            r->SetNsr(payee.get());
            r->SetNSRID(nsrid);
            r->SetXM(nsrid);
            r->SetSRE(money(sre));
            items->AddTaxItem(r.get());
        }
        return wages_->SaveObjects(records.empty() ? nullptr : items.get(), cmd, nullptr);
    }
    // The item's summary as the manager reads it back.
    void expectItem(const SummaryFigures& f) {
        EXPECT_EQ(wages_->GetTotalRS(), f.payees);
        EXPECT_EQ(wages_->GetTotalRC(), f.rows);
        EXPECT_EQ(wages_->GetTotalSRE(), money(f.sre));
        EXPECT_EQ(wages_->GetTotalMSSD(), money(f.mssd));
        EXPECT_EQ(wages_->GetTotalYNSE(), money(f.ynse));
        EXPECT_EQ(wages_->GetTotalYingKJSE(), money(f.yingkjse));
        EXPECT_EQ(wages_->GetTotalYKJSE(), money(f.ykjse));
        EXPECT_EQ(wages_->GetTotalYBTSE(), money(f.ybtse));
    }
    // The month's declaration record as stored.
    void expectMonth(const SummaryFigures& f) {
        const auto stored = rows(std::string("SELECT SBRS, SBRC, SRE, YNSE, YINGKJSE, YKJSE, YBTSE "
                                             "FROM QWT_FJM_SBZB WHERE SDYF = '") +
                                 TestEnv::Month + "'");
        ASSERT_EQ(stored.size(), 1u);
        const auto& r = stored[0];
        EXPECT_EQ(r.at("SBRS"), std::to_string(f.payees));
        EXPECT_EQ(r.at("SBRC"), std::to_string(f.rows));
        // Amounts are parsed before they are compared, so it does not matter how the engine writes
        // a number as text, for example with or without trailing decimals.
        for (const auto& [column, expected] : {std::pair{"SRE", f.sre}, {"YNSE", f.ynse}, {"YINGKJSE", f.yingkjse},
                                               {"YKJSE", f.ykjse}, {"YBTSE", f.ybtse}})
            EXPECT_EQ(Currency::parse(r.at(column)), money(expected)) << column << " " << r.at(column);
    }

    ComPtr<StandInWageManager> wages_;
};

TEST_F(FJMSavedSummaryTest, TheItemsRowAndTheMonthsRecordFollowTheSave) {
    // First case: P5's two rows of 1.01 and the saved 100.10, 0 and 0.05 make 102.17 from four
    // payees in five rows. In the second, the row without a payee counts for the item (three rows,
    // income 107) but not in the month's row count, which is 5 although six rows match; its
    // amounts enter the month's 367.25 all the same.
    const SavedMonthCase cases[] = {
        {"the item's rows alone: a payee with two rows, a zero income",
         "($A,'P5',$M,'0102',1.01,0.5,0.1,0.1,0,0.1), ($A,'P5',$M,'0102',1.01,0.5,0.1,0.1,0,0.1)",
         "",
         {{"P1", "100.10"}, {"P2", "0"}, {"P3", "0.05"}},
         {4, 5, "102.17", "1", "0.2", "0.2", "0", "0.2"},
         {4, 5, "102.17", nullptr, "0.2", "0.2", "0", "0.2"}},
        {"another item, a row without a payee, the other table, other months and agents",
         "($A,'P1',$M,'0101',50,0,5,5,1,4), ($A,NULL,$M,'0102',7,0,0.7,0.7,0,0.7), "
         "($A,'P7','201812','0102',999,9,9,9,9,9), (99,'P8',$M,'0102',999,9,9,9,9,9)",
         "($A,'P2',$M,'0701',200.25,0,40.05,40.05,0,40.05), ($A,'P9',$M,'0701',10,0,2,2,2,0), "
         "(99,'P8',$M,'0701',999,9,9,9,9,9)",
         {{"P1", "100"}, {"P2", "0"}},
         {2, 3, "107", "0", "0.7", "0.7", "0", "0.7"},
         {3, 5, "367.25", nullptr, "47.75", "47.75", "3", "44.75"}},
        {"the other table holds a payee of the item and one of its own",
         "",
         "($A,'P1',$M,'0701',1,0,0.1,0.1,0.1,0), ($A,'P9',$M,'0701',2,0,0.2,0.2,0,0.2)",
         {{"P1", "5"}, {"P2", "6"}},
         {2, 2, "11", "0", "0", "0", "0", "0"},
         {3, 4, "14", nullptr, "0.3", "0.3", "0.1", "0.2"}},
        {"the other table's rows have no payee",
         "",
         "($A,NULL,$M,'0701',3,0,0.3,0.3,0,0.3)",
         {{"P1", "5"}},
         {1, 1, "5", "0", "0", "0", "0", "0"},
         {1, 1, "8", nullptr, "0.3", "0.3", "0", "0.3"}},
        {"the item's month deleted, another item's row stays",
         "($A,'P1',$M,'0102',5,1,1,1,1,1), ($A,'P2',$M,'0101',3,0,0.3,0.3,0,0.3)",
         "",
         {},
         {0, 0, "0", "0", "0", "0", "0", "0"},
         {1, 1, "3", nullptr, "0.3", "0.3", "0", "0.3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database and one declaration manager. Tables and kept record must go
        // back together, or a case would start from the record of the one before.
        clean();
        declaration()->ResetDeclareInfo();
        store("QWT_FJM_LDSDB", c.labour);
        store("QWT_FJM_FLDSDB", c.other);
        ASSERT_EQ(save(c.saved), 0) << error();
        expectItem(c.item);
        expectMonth(c.month);
    }
}

// A save into a month that held none of the table's rows, naming each payee once, counts the
// payees as their rows; a payee in two rows of the item (two of its codes), or a month that held
// rows already, is counted once however many rows it has.
TEST_F(FJMSavedSummaryTest, EachPayeeCountsOnceWhetherOrNotTheSaveNamedItOnce) {
    // Overrides the item's code list so that one manager owns rows of both 0102 and 0101. The
    // return value is the number of codes in the text.
    struct TwoItemWages : StandInWageManager {
        using StandInWageManager::StandInWageManager;
        std::int32_t GetSDXMList(std::string& codes) override {
            codes = "0102,0101";
            return 2;
        }
    };
    auto twoItems = makeCom<TwoItemWages>(&newWageRecord, std::vector<StandInColumn>{{"姓名", "XM", 0, false},
                                                                                      {"证件号码", "ZZHM", 0, false},
                                                                                      {"收入额", "SRE", 2, false}});
    ASSERT_EQ(twoItems->Init(), 0);
    // In the second case P1 appears under both codes: three rows but two payees, so rows may not
    // stand in for payees. In the third the save names each payee once, yet P5's two older rows
    // make four rows for three payees; looking at the save alone would not be enough.
    const struct {
        const char* what;
        const char* stored;  // VALUES of QWT_FJM_LDSDB, as in the table above
        std::vector<std::pair<const char*, const char*>> saved;  // payee, item code
        std::int32_t payees, rows;
    } cases[] = {
        {"an empty month, each payee once", "", {{"P1", "0102"}, {"P2", "0102"}, {"P3", "0101"}}, 3, 3},
        {"an empty month, a payee in rows of both codes", "", {{"P1", "0102"}, {"P1", "0101"}, {"P2", "0102"}}, 2, 3},
        {"a payee twice in the month before, each payee once in the save",
         "($A,'P5',$M,'0101',1,0,0,0,0,0), ($A,'P5',$M,'0101',1,0,0,0,0,0)",
         {{"P1", "0102"}, {"P2", "0102"}},
         3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        declaration()->ResetDeclareInfo();
        store("QWT_FJM_LDSDB", c.stored);
        ComPtr<IQWT_FJM_TaxItems> items;
        twoItems->NewTaxItems(items);
        for (const auto& [nsrid, sdxm] : c.saved) {
            ComPtr<IQWT_FJM_TaxItem> r;
            ASSERT_EQ(twoItems->NewTaxItem(r, ""), 0);
            auto payee = NewPayee(nsrid, nsrid);
            r->SetNsr(payee.get());
            r->SetNSRID(nsrid);
            r->SetXM(nsrid);
            r->SetSDXM(sdxm);
            r->SetSRE(money("1"));
            items->AddTaxItem(r.get());
        }
        std::string cmd = "SAVETYPE=INSERT;";
        ASSERT_EQ(twoItems->SaveObjects(items.get(), cmd, nullptr), 0);
        // The item's totals span both of its codes. The month holds no other rows, so the same two
        // numbers are expected in the declaration record.
        EXPECT_EQ(twoItems->GetTotalRS(), c.payees);
        EXPECT_EQ(twoItems->GetTotalRC(), c.rows);
        const auto stored = rows(std::string("SELECT SBRS, SBRC FROM QWT_FJM_SBZB WHERE SDYF = '") + TestEnv::Month + "'");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].at("SBRS"), std::to_string(c.payees));
        EXPECT_EQ(stored[0].at("SBRC"), std::to_string(c.rows));
    }
}

// A total one step past the range of money refuses the save naming the total, and the save is
// taken back whole; at the edge the save is kept. (The summary tables keep amounts as the engine's
// floats, so totals this large are compared as stored, not to the cent.)
TEST_F(FJMSavedSummaryTest, ATotalPastTheRangeOfMoneyRefusesTheSaveNamingIt) {
    // The first case passes both the item's and the month's limit, and the item is the one named,
    // so its total is checked first. In the second the large row is item 0101, outside the saved
    // item, so the item's own total stays small and the form's total is refused.
    const struct {
        const char* what;
        const char* labour;
        const char* other;
        const char* refused;
    } cases[] = {
        {"the item's total", "($A,'P5',$M,'0102',922337203685477,0,0,0,0,0)", "", "外籍人正常工资薪金的收入额"},
        {"the table's total over two items", "($A,'P5',$M,'0101',922337203685477,0,0,0,0,0)", "", "申报表的收入额"},
        {"the month's total over both tables", "", "($A,'P5',$M,'0701',922337203685477,0,0,0,0,0)", "申报表的收入额"},
    };
    const std::string month = "SELECT SBRS, SBRC, SRE FROM QWT_FJM_SBZB";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        declaration()->ResetDeclareInfo();
        store("QWT_FJM_LDSDB", c.labour);
        store("QWT_FJM_FLDSDB", c.other);
        // 922337203685477 + 0.5 still fits below the limit of 922337203685477.5807 and is stored,
        // which gives the state the refused save must fall back to.
        ASSERT_EQ(save({{"P1", "0.5"}}), 0) << error();
        const auto stored = rows(month);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].at("SBRC"), "2");

        // Even with 1 in place of the stored 0.5 the total would reach 922337203685478 and no
        // longer fit.
        EXPECT_EQ(save({{"P1", "1"}}), -1);
        EXPECT_EQ(error(), std::string("金额合计超出范围：") + c.refused + "的合计超过了最大范围，请检查！");
        EXPECT_EQ(rows("SELECT SRE FROM QWT_FJM_LDSDB WHERE NSRID = 'P1'").at(0).at("SRE"), "0.5");
        // The whole declaration row is compared with its earlier text, so neither counts nor
        // income may have moved. Together with P1's 0.5 this covers both the item's rows and the
        // record.
        EXPECT_EQ(rows(month), stored);
    }
}

}  // namespace fjm_declare_cases
}  // namespace qwt::nonres::test

namespace qwt::nonres::test {
namespace fjm_desk_cases {  // named: batched compilation puts other files beside this one

// A desk part reporting prepared facts.
struct ScriptedPart final : DeskFamilyPart {
    std::vector<DeskItemGroup> items;
    std::vector<DeskSchedule> schedules;
    std::vector<std::string> pending;
    bool schedulesAsked = false;
    bool declared = false;
    const DeskWording& Wording() const override { return FJMDeskWording(); }
    // There is no record behind the scripted facts, so BuildDesk has to take everything these
    // tests look at from the other methods.
    IQWT_DeclareInfo* Record() override { return nullptr; }
    bool Declared() override { return declared; }
    DeskRow Totals() override {
        DeskRow row;
        // 3 differs from the sum of the items' persons in each case, so a desk that added up its
        // items instead of taking the record's totals would be noticed.
        row.persons = 3;
        return row;
    }
    std::vector<DeskItemGroup> Items(bool) override { return items; }
    std::vector<DeskSchedule> Schedules(bool) override {
        schedulesAsked = true;
        return schedules;
    }
    std::vector<std::string> PendingInvitations() override { return pending; }
};

// The default of two persons matters: an item with none gets no row on the desk, and a test has to
// ask for that with 0.
DeskItem Item(const char* caption, std::int32_t persons = 2) {
    DeskItem item;
    item.row.caption = caption;
    item.row.code = "09-01";
    item.row.persons = persons;
    return item;
}

DeskSchedule Schedule(const char* title, bool ok, std::int32_t persons, std::vector<std::string> problems = {}) {
    DeskSchedule s;
    s.title = title;
    s.row.caption = title;
    s.row.declarable = ok;
    s.row.persons = persons;
    // Being shown and being declarable are separate: a schedule without persons is not shown
    // whatever its check says, and a failed one with persons is shown.
    s.shown = persons > 0;
    s.problems = std::move(problems);
    return s;
}

// One month as the family reports it and what the desk must make of it. findings lists the
// expected lines in order, each as its code, a colon and its text, which is the form Lines
// produces.
struct Case {
    const char* name;
    ScriptedPart part;
    bool declared;
    std::vector<std::string> findings;  // "code:text"
    bool maySend;
    std::size_t rows;  // the return's children
};

std::vector<std::string> Lines(const Desk& desk) {
    std::vector<std::string> out;
    for (const auto& f : desk.findings) out.push_back(f.code + ":" + f.text);
    return out;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    {
        // The two rows are the one item and the one schedule. The schedule has a person, so it is
        // shown, and its check passed, so it leaves no finding.
        Case c{"a filled month with passing schedules may be sent", {}, false, {}, true, 2};
        c.part.items = {{"工资薪金", "01", {Item("正常工资薪金")}}};
        c.part.schedules = {Schedule("减免事项附表", true, 1)};
        cases.push_back(std::move(c));
    }
    {
        // The prepared schedule has failed, has a person and carries a problem. Had the desk
        // looked at it, there would be a schedule finding and a row; the empty month ends the
        // matter before that.
        Case c{"no item filled: the empty month, and no schedule asked", {}, false, {"empty:当前月份申报数据未填写！"}, false, 0};
        c.part.schedules = {Schedule("减免事项附表", false, 1, {"x"})};
        cases.push_back(std::move(c));
    }
    {
        Case c{"the item's own check and a non-normal payee, in item order",
               {},
               false,
               {"item:存在税收递延型商业养老保险", "payees:所得项目【利息股息红利所得】存在以下状态异常人员记录：",
                "payees:姓名【张三】证件类型【护照】证件号码【P1】：人员状态为：非正常。",
                "payees:姓名【李四】证件类型【护照】证件号码【P2】：任职受雇从业类型为：雇员。"},
               false,
               1};
        DeskItem item = Item("利息股息红利所得");
        item.problems = {"存在税收递延型商业养老保险"};
        // The fourth field chooses the line. P1 has true and is reported for the person's status,
        // although an employment type is given as well; P2 has false and is reported for the
        // employment type. The heading naming the item comes once, before both.
        item.abnormal = {{"张三", "护照", "P1", true, "雇员"}, {"李四", "护照", "P2", false, "雇员"}};
        c.part.items = {{"利息", "02", {item}}};
        cases.push_back(std::move(c));
    }
    {
        // The item carries both a problem and a failed payee query, and neither turns up. Once the
        // month is declared its findings no longer matter, but the item's row is still shown.
        Case c{"a declared month runs no item check", {}, true, {}, true, 1};
        DeskItem item = Item("利息股息红利所得");
        item.problems = {"存在税收递延型商业养老保险"};
        item.payeeQueryFailed = true;
        c.part.items = {{"利息", "02", {item}}};
        cases.push_back(std::move(c));
    }
    {
        // A query that fails must not pass for a query without results: it gives a finding and
        // blocks the send. The item keeps its row.
        Case c{"payees that cannot be read stop the item",
               {},
               false,
               {"payees:查询【劳务报酬所得】状态异常人员失败，请联系主管税务机关。"},
               false,
               1};
        DeskItem item = Item("劳务报酬所得");
        item.payeeQueryFailed = true;
        c.part.items = {{"劳务", "03", {item}}};
        cases.push_back(std::move(c));
    }
    {
        // An empty month does not end the checks before the invitations are read. Each pending one
        // is listed, followed by one closing line saying that the check failed.
        Case c{"a pending invitation after the empty month, then the failed check",
               {},
               false,
               {"empty:当前月份申报数据未填写！", "pending:邀请一", "pending:申报校验不通过，请核对。"},
               false,
               0};
        c.part.pending = {"邀请一"};
        cases.push_back(std::move(c));
    }
    {
        // Both schedules report their problems under a heading of their own. The rows are the item
        // and the first schedule; the second has no persons and gets none.
        Case c{"an unfilled schedule with persons stops the month; one without persons only tells",
               {},
               false,
               {"schedule:减免事项附表填写校验结果如下：", "schedule:缺少减免性质",
                "schedule:股权转让附表填写校验结果如下：", "schedule:未填写"},
               false,
               2};
        c.part.items = {{"工资薪金", "01", {Item("正常工资薪金")}}};
        c.part.schedules = {Schedule("减免事项附表", false, 1, {"缺少减免性质"}),
                            Schedule("股权转让附表", false, 0, {"未填写"})};
        cases.push_back(std::move(c));
    }
    {
        // The donation schedule has four persons and would normally be shown. nothingToShow takes
        // its row away and also keeps out the later schedule, although that one passed, so the
        // item's row is the only one.
        Case c{"a failed donation check with nothing to show keeps the schedules after it out",
               {},
               false,
               {"schedule:捐赠扣除附表填写校验结果如下：", "schedule:捐赠扣除附表校验不通过。"},
               false,
               1};
        c.part.items = {{"工资薪金", "01", {Item("正常工资薪金")}}};
        DeskSchedule donation = Schedule("捐赠扣除附表", false, 4, {"捐赠扣除附表校验不通过。"});
        donation.nothingToShow = true;
        c.part.schedules = {donation, Schedule("股权转让附表", true, 1)};
        cases.push_back(std::move(c));
    }
    {
        // Four persons in two items still give one row, since the category becomes the parent.
        // With a single item there is no such parent and the item stands there itself.
        Case c{"a category of two items is one row holding both", {}, false, {}, true, 1};
        c.part.items = {{"工资薪金", "01", {Item("正常工资薪金"), Item("数月奖金")}}};
        cases.push_back(std::move(c));
    }
    return cases;
}

TEST(FJMDeskTest, FindingsComeInTheDesksOrderAndDecideTheSend) {
    // The reference is not const because the declared flag is copied into the part below. The list
    // lives as long as the loop.
    for (Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        c.part.declared = c.declared;
        const Desk desk = BuildDesk(c.part, "[test]");
        EXPECT_EQ(Lines(desk), c.findings);
        EXPECT_EQ(desk.MaySend(), c.maySend);
        EXPECT_EQ(desk.root.children.size(), c.rows);
        EXPECT_EQ(desk.root.persons, 3) << "the return's totals stay the record's";
    }
}

TEST(FJMDeskTest, AScheduleRowCarriesNoAmountsAndAGroupKeepsItsItems) {
    ScriptedPart part;
    // An item without payees is no row: its category of one item left shows that item.
    part.items = {{"工资薪金", "01", {Item("正常工资薪金"), Item("数月奖金")}},
                  {"劳务报酬", "03", {Item("一般劳务"), Item("其他劳务", 0)}}};
    part.schedules = {Schedule("减免事项附表", true, 1)};
    const Desk desk = BuildDesk(part, "[test]");
    // The three rows are the wage category, the one labour item left and the schedule: categories
    // come first, in the order given, and schedules after them.
    ASSERT_EQ(desk.root.children.size(), 3u);
    EXPECT_EQ(desk.root.children[0].caption, "工资薪金");
    EXPECT_EQ(desk.root.children[0].children.size(), 2u);
    // The caption is the item's, not that of its category: the item with no persons is dropped
    // before it is decided whether a parent row is needed.
    EXPECT_EQ(desk.root.children[1].caption, "一般劳务");
    EXPECT_FALSE(desk.root.children[2].main);
}

TEST(FJMDeskTest, TheFeedbackShownFollowsTheRecordsState) {
    struct State {
        const char* name;
        std::int32_t sbbz, sbfkbz, kkfkbz, zfbz;
        bool declared, findings;
        const char* shown;  // nullptr: nothing
    };
    // With SBFKBZ 3, an answered payment (KKFKBZ 1) goes before the answer to the declaration, and
    // ZFBZ 2 silences both. An undeclared month shows the refusal (SBFKBZ 4) only while the checks
    // have no findings, so the old answer does not stand beside new problems.
    const State states[] = {
        {"declared, the payment answered", 2, 3, 1, 0, true, false, "缴款反馈"},
        {"declared, the declaration answered", 2, 3, 0, 0, true, false, "申报反馈"},
        {"declared, the answer still to come", 2, 5, 0, 0, true, false, nullptr},
        {"declared but invalidated", 2, 3, 1, 2, true, false, nullptr},
        {"refused and back to be declared", 1, 4, 0, 0, false, false, "申报反馈"},
        {"refused, but the checks found something", 1, 4, 0, 0, false, true, nullptr},
        {"never sent", 1, 0, 0, 0, false, false, nullptr},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        ComPtr<IQWT_DeclareInfo> info = NewFJMDeclareInfo();
        info->SetSBBZ(s.sbbz);
        info->SetSBFKBZ(s.sbfkbz);
        info->SetKKFKBZ(s.kkfkbz);
        info->SetZFBZ(s.zfbz);
        // Both texts are set on every record, so when nothing is shown the state decided it and
        // not a missing text.
        info->SetSBFKXX("申报反馈");
        info->SetKKFKXX("缴款反馈");
        const auto shown = DeskFeedbackText(info.get(), s.declared, s.findings);
        if (s.shown) {
            ASSERT_TRUE(shown.has_value());
            EXPECT_EQ(*shown, s.shown);
        } else {
            EXPECT_FALSE(shown.has_value());
        }
    }
    EXPECT_FALSE(DeskFeedbackText(nullptr, true, false).has_value());
}

TEST(FJMDeskTest, TheSendAndExportGates) {
    ComPtr<IQWT_DeclareInfo> info = NewFJMDeclareInfo();
    info->SetSBRS(0);
    // Zero payees means the return was not filled in, and the refusal is the text to show. An
    // empty optional would mean the send may go on; a missing record is refused as well.
    EXPECT_EQ(DeskSendRefusal(info.get()).value_or(""), "还未填写报表，请填写后再申报。");
    EXPECT_TRUE(DeskSendRefusal(nullptr).has_value());
    int asked = 0;
    // Counts its calls and then passes, which lets the test tell a check that passed from one that
    // was not made.
    auto passes = [&asked] { return ++asked, true; };
    EXPECT_FALSE(DeskExportAllowed(info.get(), passes)) << "a return without payees";
    // Without payees the export is refused before the check is run, so the user is not sent
    // through a check whose result could not matter.
    EXPECT_EQ(asked, 0);
    info->SetSBRS(1);
    EXPECT_TRUE(DeskExportAllowed(info.get(), passes));
    EXPECT_FALSE(DeskExportAllowed(info.get(), [] { return false; })) << "a failed check";
    info->SetSBRS(0);
    // SBRS is back at 0, which alone would refuse the export. SBFKBZ 3 is looked at first: the
    // accepted return is allowed out, and the check is not run again.
    info->SetSBFKBZ(3);
    asked = 0;
    EXPECT_TRUE(DeskExportAllowed(info.get(), passes)) << "an accepted return exports as it stands";
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(DeskExportAllowed(nullptr, passes));
}

}  // namespace fjm_desk_cases
}  // namespace qwt::nonres::test
