// The base item manager over a minimal wage type: the insert-or-update choice, the save report,
// an update that finds no row, the month deletion in key ranges, one transaction per save and
// the totals through the summary store.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/itemtexts.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "nonres/core/declare/declare_schema.h"
#include "nonres/core/managers/base.h"
#include "nonres/core/records/taxitem_wages.h"
#include "nonres/core/schema.h"
#include "nonres/core/tests/support/nrenv.h"
#include "nonres/core/tests/support/wagemanager.h"
#include "testing/support/progress.h"

namespace qwt::nonres::test {
namespace {

using testsupport::QueryRows;
using testsupport::RecordingProgressView;

// Matches the plain function type the manager takes as its record maker, so every record the
// manager creates here is a real wage record. The cast picks the interface the manager works with.
ComPtr<IQWT_FJM_TaxItem> makeWageRecord() {
    auto r = makeCom<TQWT_FJM_TaxItemWJRZCGZXJ>();
    return ComPtr<IQWT_FJM_TaxItem>(static_cast<IQWT_FJM_TaxItem*>(r.get()));
}

// A wage type with the three statements of a period-keyed labour-type record over the common
// columns.
ComPtr<StandInWageManager> newWageManager() {
    // Each column gives the heading text first and the property it stands for second. Tests reach
    // a column either way, SetTextByCaption by the heading and IndexOfPropName by the property.
    return makeCom<StandInWageManager>(&makeWageRecord,
                                       std::vector<StandInColumn>{{"姓名", "XM", 0, false},
                                                                  {"证件号码", "ZZHM", 0, false},
                                                                  {"收入额", "SRE", 2, false},
                                                                  {"所得月份", "SDYF", 0, false}});
}

// The summary store of the declaration manager, in memory; Write fails while failWrite is set.
class MemorySummaryStore : public FJMSummaryStore {
public:
    // Keyed by month, a slash and the item code, so the wages of January 2019 sit under
    // "201901/0102". Tests seed and inspect this map directly, which bypasses the counters below.
    std::map<std::string, FJMItemSummary> held;
    // Counters of calls to Read and Summarize. They let a test tell a cached total from a fresh
    // read, and one summary per save from one per record.
    int reads = 0, summaries = 0;
    bool failWrite = false;
    bool Read(const std::string& month, const std::string& sdxm, FJMItemSummary& out, std::string&) override {
        ++reads;
        // The map's operator[] creates a default entry for an unknown key, so a month never
        // summarised reads as an empty summary and still counts as a successful read.
        out = held[month + "/" + sdxm];
        return true;
    }
    bool Write(const std::string& month, const std::string& sdxm, const FJMItemSummary& s,
               std::string& reason) override {
        // A refused write leaves the held summary as it was. The reason set here is the text a
        // test later expects back from the manager's error, unaltered.
        if (failWrite) {
            reason = "汇总写入失败";
            return false;
        }
        held[month + "/" + sdxm] = s;
        return true;
    }
    bool Summarize(const FJMTableTotals*, std::string&) override {
        ++summaries;
        return true;
    }
    // One answer for whatever month is asked. It stays false unless a test sets it, so a refusal
    // while it is false must come from somewhere other than this store.
    bool declared = false;
    bool IsDeclared(const std::string&) override { return declared; }
};

// Runs against the shared test database, so the wage table is emptied on both sides of each test.
// The declaration table is not touched here; a test that fills it has to clear it itself.
class NonresItemManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_NRENV();
        db_ = TestEnv::get().db();
        EnsureNonresSchema(db_.get());
        exec("DELETE FROM QWT_FJM_LDSDB");
        SetFJMSummaryStore(&store_);
        manager_ = newWageManager();
        ASSERT_EQ(manager_->Init(), 0) << error().second;
    }
    void TearDown() override {
        // The registered store is a member of this fixture, so the global pointer must be cleared
        // before the fixture is destroyed, or later code would call into a dead object.
        SetFJMSummaryStore(nullptr);
        // SetUp may have ended before db_ was assigned, and TearDown still runs then.
        if (db_) exec("DELETE FROM QWT_FJM_LDSDB");
    }
    // A failed ASSERT returns from this helper only. The test is marked failed but goes on with
    // its next line, so follow-up failures can stem from the statement printed here.
    void exec(const std::string& sql) {
        ComPtr<IDBCommand> cmd;
        db_->NewCommand(0, cmd);
        std::string reason;
        ASSERT_TRUE(ExecCommand(cmd.get(), sql, {}, reason)) << reason << "\n" << sql;
    }
    // Counts the month's rows whatever their item code, which is why a test that also stores an
    // 0101 row still finds one after the 0102 rows are deleted.
    std::int64_t monthRows(const std::string& sdyf = TestEnv::Month) {
        return QueryRows(db_.get(), "SELECT rowid FROM QWT_FJM_LDSDB WHERE SDYF='" + sdyf + "'").size();
    }
    // Reads the manager's last outcome. It isn't only for failures: after a list save the code is
    // kItemMgrReportFile and the text is the path of the report, which report() relies on.
    std::pair<std::int32_t, std::string> error() {
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        return {e->GetErrorCode(), text};
    }
    // Reads the report named by the last outcome, so it has to be called before another manager
    // call replaces that outcome. Binary mode keeps the "\r\n" pairs that frame() compares.
    std::string report() {
        const auto [code, path] = error();
        EXPECT_EQ(code, kItemMgrReportFile);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Builds a record the manager itself created, with the payee object and the record's own id
    // and name in agreement. Without a name the id serves as the name, so report lines still
    // identify the payee.
    ComPtr<IQWT_FJM_TaxItem> record(const std::string& nsrid, const char* sre, const std::string& xm = "") {
        ComPtr<IQWT_FJM_TaxItem> r;
        EXPECT_EQ(manager_->NewTaxItem(r, ""), 0) << error().second;
        auto payee = NewPayee(nsrid, xm.empty() ? nsrid : xm);
        r->SetNsr(payee.get());
        r->SetNSRID(nsrid);
        r->SetXM(xm.empty() ? nsrid : xm);
        r->SetSRE(money(sre));
        return r;
    }
    // Takes raw pointers, so the records must be alive during the call. A temporary such as
    // record("P1", "1").get() lives to the end of the full expression, which covers a save made in
    // that same expression.
    ComPtr<IQWT_FJM_TaxItems> list(std::initializer_list<IQWT_FJM_TaxItem*> records) {
        ComPtr<IQWT_FJM_TaxItems> items;
        manager_->NewTaxItems(items);
        for (auto* r : records) items->AddTaxItem(r);
        return items;
    }
    // Reads one key out of the record's tag text, where the manager leaves its per-record outcome
    // such as SAVETYPE, SAVERESULT and STATE.
    static std::string tagOf(IQWT_FJM_TaxItem* r, const char* key) {
        std::string tag;
        r->GetTag(tag);
        return ParamOf(tag, key);
    }
    // Expected report, byte for byte. Each refused record adds a line starting with "\r\n" to
    // lines; with none, a lone "\r\n" still separates the two rules. frame("", 3, 1, 2, 0) ends in
    // three processed, one added, two updated and none deleted.
    static std::string frame(const std::string& lines, int total, int added, int updated, int deleted) {
        const std::string rule = "===================================================\r\n";
        return rule + "外籍人正常工资薪金 保存信息\r\n" + rule + lines + "\r\n" + rule +
               Format("共处理[%d]条信息，其中新增[%d]条，修改[%d]条，删除[%d]条。", total, added, updated, deleted) +
               "\r\n" + rule;
    }

    // Members are destroyed in reverse order, so the manager goes first, while the store and the
    // database it works with still exist.
    ComPtr<IDBMechanism> db_;
    MemorySummaryStore store_;
    ComPtr<StandInWageManager> manager_;
};

// Covers both ways a key can already be taken: by a row from an earlier save, and by a record
// earlier in the same list. The second needs the first P2 to be visible before the next P2 is
// decided.
TEST_F(NonresItemManagerTest, InsertOfAStoredOrRepeatedKeyBecomesAnUpdate) {
    auto stored = record("P1", "100");
    std::string cmd = "SAVETYPE=INSERT;";
    ASSERT_EQ(manager_->SaveObjects(list({stored.get()}).get(), cmd, nullptr), 0) << error().second;
    EXPECT_EQ(tagOf(stored.get(), "SAVERESULT"), "1");
    EXPECT_EQ(tagOf(stored.get(), "STATE"), "0");

    // P1 is stored: an update. P2 twice in one list: the first inserted, the second updates it.
    auto again = record("P1", "150");
    auto first = record("P2", "10");
    auto second = record("P2", "20");
    cmd = "SAVETYPE=INSERT;";
    ASSERT_EQ(manager_->SaveObjects(list({again.get(), first.get(), second.get()}).get(), cmd, nullptr), 0);
    EXPECT_EQ(report(), frame("", 3, 1, 2, 0));
    // The list was sent as INSERT, but each record's tag shows the choice made for it alone.
    EXPECT_EQ(tagOf(again.get(), "SAVETYPE"), "UPDATE");
    EXPECT_EQ(tagOf(first.get(), "SAVETYPE"), "INSERT");
    EXPECT_EQ(tagOf(second.get(), "SAVETYPE"), "UPDATE");
    const auto rows = QueryRows(db_.get(), "SELECT NSRID, SRE FROM QWT_FJM_LDSDB ORDER BY NSRID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("SRE"), "150");
    EXPECT_EQ(rows[1].at("SRE"), "20");
    // The summary followed the save, and the declaration record was brought up each time.
    EXPECT_EQ(manager_->GetTotalRC(), 2);
    EXPECT_EQ(manager_->GetTotalRS(), 2);
    // 150 for P1 plus 20 for P2. Had the second P2 been stored as its own row, the sum would be
    // 180 and the head count 3.
    EXPECT_EQ(manager_->GetTotalSRE(), money("170"));
    // Four records went through two saves, so the summary is brought up once per save and not once
    // per record.
    EXPECT_EQ(store_.summaries, 2);
}

// An edited record is saved as what the month stores: a new one is inserted, the same record
// saved again (or the stored row loaded into a fresh dialog record) updates its row.
TEST_F(NonresItemManagerTest, AnEditedRecordIsInsertedWhenNewAndUpdatesItsStoredRowAfterwards) {
    auto edited = record("P1", "100");
    // Only decides and tags the save type; no row is written yet. That is why the save that
    // follows is still an insert.
    ASSERT_EQ(manager_->MarkEditedSaveType(edited.get()), 0) << error().second;
    EXPECT_EQ(tagOf(edited.get(), "SAVETYPE"), "INSERT");
    ASSERT_EQ(manager_->SaveEditedObject(edited.get()), 0) << error().second;
    EXPECT_EQ(tagOf(edited.get(), "SAVETYPE"), "INSERT");

    // The record still carries the INSERT tag of its first save. The next save must decide anew
    // from what the month stores, or it would add a second row.
    edited->SetSRE(money("120"));
    ASSERT_EQ(manager_->SaveEditedObject(edited.get()), 0) << error().second;
    EXPECT_EQ(tagOf(edited.get(), "SAVETYPE"), "UPDATE");

    bool found = false;
    // A fresh record with amount 0 plays the reopened dialog. LoadExistData finds the stored row
    // and fills it in, so the later save is recognised as an update of that row.
    auto reopened = record("P1", "0");
    ASSERT_EQ(manager_->LoadExistData(reopened.get(), found), 0);
    ASSERT_TRUE(found);
    reopened->SetSRE(money("130"));
    ASSERT_EQ(manager_->SaveEditedObject(reopened.get()), 0) << error().second;
    EXPECT_EQ(tagOf(reopened.get(), "SAVETYPE"), "UPDATE");

    const auto rows = QueryRows(db_.get(), "SELECT NSRID, SRE FROM QWT_FJM_LDSDB");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("SRE"), "130");
    // Each edit is followed by the item's summary and the declaration record, as a list save is:
    // the return keeps the tax of its records.
    EXPECT_EQ(store_.summaries, 3);
    // The last edit replaced the amount, so the total is 130 and not the sum of 100, 120 and 130.
    EXPECT_EQ(manager_->GetTotalSRE(), money("130"));
}

// The ghost was never stored, the refused one gets no statement, and the good one is stored
// beforehand so that its update has a row to hit. One failing record must not stop those after it,
// so the good one comes last in the list.
TEST_F(NonresItemManagerTest, ARecordThatFailsIsNamedAndAnUpdateOfNoRowIsNotCountedAsSaved) {
    auto ghost = record("P9", "5", "无此行");
    auto refused = record("P8", "5", "被拒");
    auto good = record("P7", "5", "正常");
    std::string cmd = "SAVETYPE=INSERT;";
    ASSERT_EQ(manager_->SaveObjects(list({good.get()}).get(), cmd, nullptr), 0);
    // Makes the manager refuse to build a statement for this payee, which gives a second kind of
    // failure beside the update that matches no row.
    manager_->refusedPayee = "P8";
    cmd = "SAVETYPE=UPDATE;";
    // The list save returns 0 although two of its three records failed; the failures are told only
    // in the report and by the empty SAVERESULT tag.
    ASSERT_EQ(manager_->SaveObjects(list({ghost.get(), refused.get(), good.get()}).get(), cmd, nullptr), 0);
    EXPECT_EQ(report(), frame("\r\n纳税人[无此行]：更新出错:数据库中没有可更新的记录。\r\n纳税人[被拒]：拒绝生成语句", 3, 0,
                              1, 0));
    EXPECT_EQ(tagOf(ghost.get(), "SAVERESULT"), "");
    EXPECT_EQ(tagOf(good.get(), "SAVERESULT"), "1");
    // Still the one row of P7: an update that finds nothing does not turn into an insert.
    EXPECT_EQ(monthRows(), 1);

    // The single-record save refuses the same update rather than calling it saved.
    cmd = "SAVETYPE=UPDATE;";
    // With a single record there is no report to put the reason in, so the call itself fails and
    // the reason is the error text.
    EXPECT_EQ(manager_->SaveObject(ghost.get(), cmd), -1);
    EXPECT_EQ(error().second, "数据库中没有可更新的记录。");
}

TEST_F(NonresItemManagerTest, EmptyListsBadTypesAndSourceRangesAreRefused) {
    std::string cmd = "SAVETYPE=INSERT;";
    EXPECT_EQ(manager_->SaveObjects(list({}).get(), cmd, nullptr), kItemMgrNothingDone);
    EXPECT_EQ(error(), std::make_pair(kItemMgrNothingToSave, std::string("没有可处理的数据！")));
    cmd = "SAVETYPE=MERGE;";
    // The same empty list now gives -1 instead of kItemMgrNothingDone, so the save type is judged
    // before the list.
    EXPECT_EQ(manager_->SaveObjects(list({}).get(), cmd, nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(kItemMgrBadSaveType, std::string("设置保存数据集出错，不支持的保存类型参数[MERGE]！")));
    // The row is written by plain SQL with source 3, the value the deletions by source are tried
    // against.
    exec(Format("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SJLY) VALUES (%d,'A','%s','0102',3)",
                TestEnv::AgentId, TestEnv::Month));
    // "x" is refused before anything is deleted, even though the second bound is a proper number.
    cmd = "SAVETYPE=DELETEBySJLY;DELSJLY=x,4;";
    EXPECT_EQ(manager_->SaveObjects(nullptr, cmd, nullptr), -1);
    EXPECT_EQ(error().second, "数据来源不是整数！");
    EXPECT_EQ(monthRows(), 1);
    // Source 3 lies outside 4 to 9. Deleting nothing is a success here, not an error.
    cmd = "SAVETYPE=DELETEBySJLY;DELSJLY=4,9;";
    ASSERT_EQ(manager_->SaveObjects(nullptr, cmd, nullptr), 0);
    EXPECT_EQ(monthRows(), 1);
    // Now 3 is the upper bound itself and the row goes, so the bound is inclusive.
    cmd = "SAVETYPE=DELETEBySJLY;DELSJLY=1,3;";
    ASSERT_EQ(manager_->SaveObjects(nullptr, cmd, nullptr), 0);
    EXPECT_EQ(monthRows(), 0);
}

// Ids 1 to 4001 of the month with blocks of 2,000: (0, 2001], (2001, 4001], (4001, 6001].
TEST_F(NonresItemManagerTest, TheMonthIsDeletedInKeyRangesAndOtherMonthsStay) {
    // Row ids are given explicitly so the key ranges are known in advance. 4001 is one more than
    // two full blocks, which forces a third range for a single row.
    exec(Format("WITH RECURSIVE ids(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM ids WHERE id < 4001) "
                "INSERT INTO QWT_FJM_LDSDB (rowid, KJYWRID, NSRID, SDYF, SDXM) "
                "SELECT id, %d, 'P' || id, '%s', '0102' FROM ids",
                TestEnv::AgentId, TestEnv::Month));
    // Id 5000 falls inside the third range, so only the month condition of the delete protects
    // this row. The row with id 5001 does the same for the item code.
    exec(Format("INSERT INTO QWT_FJM_LDSDB (rowid, KJYWRID, NSRID, SDYF, SDXM) VALUES (5000, %d, 'Q', '201812', '0102')",
                TestEnv::AgentId));
    exec(Format("INSERT INTO QWT_FJM_LDSDB (rowid, KJYWRID, NSRID, SDYF, SDXM) VALUES (5001, %d, 'R', '%s', '0101')",
                TestEnv::AgentId, TestEnv::Month));
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    ASSERT_TRUE(config);
    // The ranges and progress positions below hold only for this block size, so a different
    // setting is reported here rather than as a puzzling list of positions.
    ASSERT_EQ(config->GetBlockSize(), 2000);
    auto progress = makeCom<RecordingProgressView>();
    std::string cmd = "SAVETYPE=DELFFYF;";
    ASSERT_EQ(manager_->SaveObjects(nullptr, cmd, progress.get()), 0) << error().second;
    // The deletion proper spans 10 to 100. Three ranges share those 90 points, 30 each, giving 40,
    // 70 and 100.
    EXPECT_EQ(progress->positions, (std::vector<std::int32_t>{0, 10, 10, 40, 70, 100}));
    EXPECT_EQ(monthRows(), 1);  // another item's row
    EXPECT_EQ(monthRows("201812"), 1);
    EXPECT_EQ(manager_->GetTotalRC(), 0);
}

TEST_F(NonresItemManagerTest, ASaveThatFailsAfterItsStatementsLeavesTheMonthAsItWas) {
    std::string cmd = "SAVETYPE=INSERT;";
    ASSERT_EQ(manager_->SaveObjects(list({record("P1", "1").get()}).get(), cmd, nullptr), 0);
    // The summary is written after the record statements, so failing it shows whether those
    // statements share its transaction.
    store_.failWrite = true;
    auto changed = record("P1", "2");
    auto added = record("P2", "3");
    cmd = "SAVETYPE=INSERT;";
    EXPECT_EQ(manager_->SaveObjects(list({changed.get(), added.get()}).get(), cmd, nullptr), -1);
    EXPECT_EQ(error().second, "汇总写入失败");
    const auto rows = QueryRows(db_.get(), "SELECT NSRID, SRE FROM QWT_FJM_LDSDB");
    ASSERT_EQ(rows.size(), 1u);
    // P1 keeps 1 rather than 2 and P2 is absent, so both the update and the insert were undone.
    EXPECT_EQ(rows[0].at("SRE"), "1");
    cmd = "SAVETYPE=DELFFYF;";
    EXPECT_EQ(manager_->SaveObjects(nullptr, cmd, nullptr), -1);
    // The month deletion is undone in the same way when its summary cannot be written.
    EXPECT_EQ(monthRows(), 1);
}

TEST_F(NonresItemManagerTest, TotalsAreReadOnceUntilResetAndAMonthWithoutRowsSumsToZero) {
    store_.held[std::string(TestEnv::Month) + "/0102"].SRE = money("7");
    EXPECT_EQ(manager_->GetTotalSRE(), money("7"));
    EXPECT_EQ(manager_->GetTotalYNSE(), Currency());
    // Two different totals were asked for with a single read, because the whole summary is kept
    // after the first one.
    EXPECT_EQ(store_.reads, 1);
    // Drops the kept summary. Without this call the new amount put into the store would not be
    // seen.
    manager_->Reset();
    store_.held[std::string(TestEnv::Month) + "/0102"].SRE = money("8");
    EXPECT_EQ(manager_->GetTotalSRE(), money("8"));
    EXPECT_EQ(store_.reads, 2);
    // Without rows the summary written is an explicit zero, not a missing value.
    ASSERT_EQ(manager_->UpdateSBCB(), 0);
    // The entry held 8 a moment ago while the table has no rows, so these zeros prove it was
    // overwritten from the table.
    const FJMItemSummary& s = store_.held[std::string(TestEnv::Month) + "/0102"];
    EXPECT_EQ(s.SBRC, 0);
    EXPECT_EQ(s.SRE, Currency());
}

TEST_F(NonresItemManagerTest, LoadingFiltersByBoundValuesAndReadsTheCommonColumnsBack) {
    std::string cmd = "SAVETYPE=INSERT;";
    auto a = record("P1", "100.5", "甲");
    a->SetSJLY(2);
    ASSERT_EQ(manager_->SaveObjects(list({a.get(), record("P2", "7", "乙").get()}).get(), cmd, nullptr), 0);
    ComPtr<IQWT_FJM_TaxQueryCondition> condition;
    manager_->NewQueryCondition(0, condition);
    // A new condition already carries the manager's own item code, so a caller narrows it further
    // without setting the item.
    EXPECT_EQ([&] { std::string s; condition->GetSDXM(s); return s; }(), "0102");
    // A payee id that carries SQL is a value, never part of the statement.
    condition->SetNSRID("P1' OR '1'='1");
    ComPtr<IQWT_FJM_TaxItems> items;
    ASSERT_EQ(manager_->LoadObjects(items, true, nullptr, nullptr, condition.get(), false), 0) << error().second;
    // Spliced into the statement, this text would have matched both rows. Bound as a value it
    // matches no payee, and the load still succeeds.
    EXPECT_EQ(items->GetCount(), 0);
    condition->SetNSRID("P1");
    ASSERT_EQ(manager_->LoadObjects(items, true, nullptr, nullptr, condition.get(), false), 0);
    ASSERT_EQ(items->GetCount(), 1);
    ComPtr<IQWT_FJM_TaxItem> back;
    items->GetTaxItem(0, back);
    EXPECT_EQ(back->GetSRE(), money("100.5"));
    EXPECT_EQ(back->GetSJLY(), 2);
    EXPECT_EQ(back->GetKJYWRID(), TestEnv::AgentId);
    EXPECT_EQ(back->GetQSRQ(), a->GetQSRQ());
    bool found = false;
    // The amount 0 is a marker: it must be replaced by the stored 7, found through the payee id.
    auto probe = record("P2", "0");
    ASSERT_EQ(manager_->LoadExistData(probe.get(), found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(probe->GetSRE(), money("7"));
}

TEST_F(NonresItemManagerTest, TextAccessByCaptionAndPropertyAndNewRecordsOfTheMonth) {
    auto r = record("P1", "12.5");
    std::string text;
    // An unknown property gives an empty text instead of an error.
    manager_->GetTextByPropName(r.get(), "NOSUCH", text);
    EXPECT_EQ(text, "");
    manager_->GetTextByPropName(r.get(), "SDYF", text);
    EXPECT_EQ(text, "2019年01月");
    manager_->SetTextByCaption(r.get(), "收入额", "30");
    EXPECT_EQ(r->GetSRE(), money("30"));
    // Setting a text marks the record as changed. A save puts STATE back to 0, as the first test
    // shows.
    EXPECT_EQ(tagOf(r.get(), "STATE"), "1");
    EXPECT_EQ(tagOf(r.get(), "EDITSTATE"), "0");
    ComPtr<IQWT_FJM_TaxItem> other;
    EXPECT_EQ(manager_->NewTaxItem(other, "0101"), -1);
    EXPECT_EQ(error().second, "不支持的所得项目类型[0101]！");
    // The item code is compared exactly; a trailing blank makes it unsupported.
    EXPECT_FALSE(manager_->IsSupportSDXM("0102 "));
}

// The batch edit: a zero divisor refuses the whole edit before a record is touched, an ASCII "+"
// is no operator, "＋" adds exactly, and a declared month refuses every edit.
TEST_F(NonresItemManagerTest, ABatchEditRefusesAZeroDivisorAndADeclaredMonth) {
    auto a = record("P1", "100");
    auto b = record("P2", "50.5");
    std::string cmd = "SAVETYPE=INSERT;";
    // The edit works on records that already have rows, so its result can be read back from the
    // table below.
    ASSERT_EQ(manager_->SaveObjects(list({a.get(), b.get()}).get(), cmd, nullptr), 0);
    ComPtr<IColumnInfos> columns;
    manager_->GetColumnInfos(columns);
    ComPtr<IColumnInfo> sre;
    columns->GetColumn(columns->IndexOfPropName("SRE"), sre);
    auto both = list({a.get(), b.get()});

    // These bytes are the UTF-8 form of the division sign. The divisor is checked before the loop
    // over the records, so no record is left divided while others are not.
    EXPECT_EQ(manager_->ModifyEntireColumn(both.get(), sre.get(), nullptr, "\xC3\xB7", "0"), -1);
    EXPECT_EQ(error(), std::make_pair(2002040, std::string("除数不能为0。")));
    EXPECT_EQ(a->GetSRE(), money("100"));

    // An unknown operator does not fail the call. It returns 0, leaves the amounts alone and gives
    // the reason in the report.
    ASSERT_EQ(manager_->ModifyEntireColumn(both.get(), sre.get(), nullptr, "+", "1"), 0);
    EXPECT_EQ(a->GetSRE(), money("100"));
    EXPECT_NE(report().find("不支持的操作[+]。"), std::string::npos);

    // The full-width plus sign in UTF-8. 100 becomes 100.25 and 50.5 becomes 50.75, with no
    // rounding on the way.
    ASSERT_EQ(manager_->ModifyEntireColumn(both.get(), sre.get(), nullptr, "\xEF\xBC\x8B", "0.25"), 0);
    EXPECT_EQ(a->GetSRE(), money("100.25"));
    EXPECT_EQ(b->GetSRE(), money("50.75"));
    // No save was called after the edit, so the stored amount shows that the edit writes its own
    // changes.
    const auto rows = QueryRows(db_.get(), "SELECT SRE FROM QWT_FJM_LDSDB ORDER BY NSRID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("SRE"), "100.25");

    store_.declared = true;
    EXPECT_EQ(manager_->ModifyEntireColumn(both.get(), sre.get(), nullptr, "=", "1"), -1);
    EXPECT_EQ(error().first, 2002004);
    EXPECT_EQ(a->GetSRE(), money("100.25"));
}

// A month whose return is declared takes no list save, single save or month deletion, judged in
// the core against the declaration records whatever the summary store says; once its amendment is
// open (a newer count not yet sent) it takes them again.
TEST_F(NonresItemManagerTest, ADeclaredReturnLocksItsMonthsRecordsInTheCore) {
    std::string cmd = "SAVETYPE=INSERT;";
    ASSERT_EQ(manager_->SaveObjects(list({record("P1", "1").get()}).get(), cmd, nullptr), 0) << error().second;
    EnsureFJMDeclareSchema(db_.get());
    // Runs on every way out of the test, including an early return by a failed ASSERT. A leftover
    // declaration row would lock the month for later tests, as TearDown empties only the wage
    // table.
    struct Clean {
        std::function<void()> run;
        ~Clean() { run(); }
    } clean{[this] { exec("DELETE FROM QWT_FJM_SBZB"); }};
    // store_.declared stays false throughout this test, so the refusals below can only come from
    // this row.
    exec(Format("INSERT INTO QWT_FJM_SBZB (KJYWRID, SDYF, SBCS, SBLX, SBBZ, SBFKBZ) VALUES (%d, '%s', 1, 0, 2, 3)",
                TestEnv::AgentId, TestEnv::Month));
    const std::string locked = "您本月[" + ItemMonthText(TestEnv::Month) + "]数据已经申报，";
    EXPECT_EQ(manager_->SaveObjects(list({record("P2", "2").get()}).get(), cmd, nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(2002004, locked + "不能修改明细数据！"));
    EXPECT_EQ(manager_->SaveObject(record("P3", "3").get(), cmd), -1);
    EXPECT_EQ(error(), std::make_pair(2002004, locked + "不能修改明细数据！"));
    // The declared month behind a run of records of an open month is still asked about.
    {
        auto earlier = record("P4", "4"), later = record("P5", "5"), declared = record("P6", "6");
        // Only the third record is in the declared month. A check that looked at the first record
        // alone, or stopped once a month was found open, would let it through.
        for (auto* open : {earlier.get(), later.get()}) open->SetPropValueByName("SDYF", "201001");
        EXPECT_EQ(manager_->SaveObjects(list({earlier.get(), later.get(), declared.get()}).get(), cmd, nullptr), -1);
        EXPECT_EQ(error(), std::make_pair(2002004, locked + "不能修改明细数据！"));
    }
    std::string wholeMonth = "SAVETYPE=DELFFYF;";
    EXPECT_EQ(manager_->SaveObjects(nullptr, wholeMonth, nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(2002004, locked + "不能删除数据！"));
    // Just the P1 row from before the declaration: the refused saves wrote nothing and the refused
    // deletion removed nothing.
    EXPECT_EQ(monthRows(), 1);
    // A second row for the same month with the higher SBCS. The latest one decides, so the month
    // opens although the first row is still there.
    exec(Format("INSERT INTO QWT_FJM_SBZB (KJYWRID, SDYF, SBCS, SBLX, SBBZ, SBFKBZ) VALUES (%d, '%s', 2, 1, 1, 0)",
                TestEnv::AgentId, TestEnv::Month));
    EXPECT_EQ(manager_->SaveObjects(list({record("P2", "2").get()}).get(), cmd, nullptr), 0) << error().second;
    EXPECT_EQ(monthRows(), 2);
}

// A wage manager whose copy of the previous month only counts its calls.
class CopyingWageManager : public StandInWageManager {
public:
    using StandInWageManager::StandInWageManager;
    int copies = 0;
    // Says yes so that ImportFromPreMonth gets as far as the declared check and, if that passes,
    // the copy itself.
    bool CanImportFromPreMonth() override { return true; }
    std::int32_t DoImportFromPreMonth(const std::string&, std::string&, IProgressView*, IQWT_FJM_TaxItems*) override {
        ++copies;
        return 0;
    }
};

// A declared month takes neither zero-income records nor the previous month's copy; a month not
// declared takes both.
TEST_F(NonresItemManagerTest, ADeclaredMonthRefusesZeroIncomeRecordsAndThePreviousMonthsCopy) {
    auto copying = makeCom<CopyingWageManager>(&makeWageRecord,
                                               std::vector<StandInColumn>{{"姓名", "XM", 0, false},
                                                                          {"收入额", "SRE", 2, false}});
    ASSERT_EQ(copying->Init(), 0);
    ComPtr<ITaxNsrManager> staff = GetTaxNsrManager();
    ASSERT_TRUE(staff);
    ComPtr<INsrItems> payees;
    staff->NewNsrItems(payees);
    auto payee = NewPayee("Z1", "零收入");
    payees->AddNsr(payee.get());
    // The fixture's error() asks manager_, but this test works with its own manager and needs that
    // one's error.
    auto errorOf = [&copying] {
        ComPtr<IErrorInfo> e;
        copying->GetErrorInfo(e);
        return e->GetErrorCode();
    };
    std::string report;
    // The declared round has to come first: the copy counter runs on across rounds, so after an
    // undeclared round it would already be 1.
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "declared" : "not declared");
        store_.declared = declared;
        const std::int32_t expected = declared ? -1 : 0;
        ComPtr<IQWT_FJM_TaxItems> made;
        copying->NewTaxItems(made);
        EXPECT_EQ(copying->GenerateZeroSRObjects(payees.get(), made.get(), nullptr, "SDXM=0102;"), expected);
        if (declared) {
            EXPECT_EQ(errorOf(), 2002004);
            // A refusal has to come before any record is made, since the caller's list would
            // otherwise keep records that were never stored.
            EXPECT_EQ(made->GetCount(), 0);
            EXPECT_EQ(monthRows(), 0);
        }
        EXPECT_EQ(copying->ImportFromPreMonth(TestEnv::Month, report, nullptr, nullptr), expected);
        if (declared) EXPECT_EQ(errorOf(), 2002004);
        EXPECT_EQ(copying->copies, declared ? 0 : 1);
    }
}

}  // namespace
}  // namespace qwt::nonres::test
