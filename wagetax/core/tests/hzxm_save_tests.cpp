// Saving summary records (single and list saves, the save report and operation log) and deleting
// a month of summary rows in segments.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "testing/support/progress.h"
#include "wagetax/core/records/hzxm_item.h"
#include "wagetax/core/records/hzxm_manager.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/tests/support/taxitems.h"

namespace qwt::wagetax::test {

using namespace qwt::testsupport;

namespace hzxm_save_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;

// The report texts below are compared byte for byte, so the rule must stay 51 characters long and
// the line ends must stay CRLF.
const std::string kRule(51, '=');
const std::string kHeader = kRule + "\r\n汇总申报 保存信息\r\n" + kRule + "\r\n";
// The expected tail of a save report. Total counts each record handled and the other three count
// only what succeeded, so they need not add up: three inserts with one refused give footer(3, 2,
// 0, 0). A report without failures is kHeader, one bare CRLF and this footer.
std::string footer(int total, int added, int updated, int deleted) {
    return kRule + "\r\n" +
           Format("共处理[%d]条信息，其中新增[%d]条，修改[%d]条，删除[%d]条。", total, added, updated, deleted) +
           "\r\n" + kRule + "\r\n";
}

using Row = TextRow;

// Fixture for saves against the real test database. Each test starts with an empty summary table
// and a new manager. The operation log is not emptied; its end is marked instead, so tests look
// only at entries added after SetUp.
class HzxmSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        db_ = TestEnv::get().db();
        ASSERT_TRUE(db_);
        EnsureWagetaxSchema(db_.get());
        // The trigger goes before the rows: one left behind by an interrupted run can refuse
        // deletes on this table and would make the next statement fail.
        exec("DROP TRIGGER IF EXISTS hzsave_refuse");
        exec("DELETE FROM QWT_YKYJ_HZSJMXB");
        // With an empty log max(rowid) is NULL, and ifnull turns that into 0 so that any first
        // entry counts as new.
        logMark_ = scalar("SELECT ifnull(max(rowid), 0) FROM RZB");
        doubles_ = std::make_unique<ManagerDoubles>();
        manager_ = makeCom<TQWT_YKYJ_TaxItemManagerHZXM>();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp stopped early, so the database may never have
        // been obtained.
        if (!db_) return;
        exec("DROP TRIGGER IF EXISTS hzsave_refuse");
        exec("DELETE FROM QWT_YKYJ_HZSJMXB");
    }

    std::vector<Row> rows(const std::string& sql) { return QueryRows(db_.get(), sql); }
    // Takes the first entry of the first row, so the query should select a single numeric column.
    // A result of -1 means no row came back, which a count(*) query cannot produce; a count of 0
    // is a real answer.
    std::int64_t scalar(const std::string& sql) {
        auto r = rows(sql);
        return r.empty() ? -1 : std::stoll(r[0].begin()->second);
    }
    // Operation-log texts written since the test began.
    std::vector<std::string> newLogEntries() {
        std::vector<std::string> out;
        // Ordering by rowid gives the entries in the order they were written, which the tests that
        // compare whole vectors or index into them rely on.
        for (auto& r : rows(Format("SELECT CZNR FROM RZB WHERE rowid > %d ORDER BY rowid", logMark_)))
            out.push_back(r["CZNR"]);
        return out;
    }

    // Builds a summary record with the fields the save statements use as key: agent, rate, month
    // and item. The rate and amount are decimal texts, so a test can write one rate in two ways,
    // such as "3" and "3.00". The dates stay in January 2019 even when another month is passed.
    ComPtr<TQWT_YKYJ_TaxItemHZXM> record(const std::string& sdxm, const char* sl, const char* sre,
                                         const std::string& sdyf = TestEnv::Month) {
        auto r = makeCom<TQWT_YKYJ_TaxItemHZXM>();
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDYF(sdyf);
        // Differs from the default income month 201901, so a save that mixed up the two month
        // columns would show.
        r->SetKJYF("201902");
        r->SetSDXM(sdxm);
        r->SetSL(money(sl));
        r->SetSRE(money(sre));
        r->SetQSRQ(encodeDate(2019, 1, 1));
        r->SetZZRQ(encodeDate(2019, 1, 31));
        r->SetGXBZ(1);
        return r;
    }
    // Collects raw pointers, so the test keeps its own ComPtr to each record; it needs them anyway
    // to read the tags the save leaves behind.
    ComPtr<IQWT_YKYJ_TaxItems> list(std::initializer_list<IQWT_YKYJ_TaxItem*> records) {
        auto l = makeCom<TQWT_YKYJ_TaxItems>();
        l->SetTableName("QWT_YKYJ_HZSJMXB");
        for (auto* r : records) l->AddTaxItem(r);
        return l;
    }
    // Reads the manager's current error information. After a successful list save the same place
    // carries the report file instead of an error: the code is kHzxmReportFile and the message is
    // the path. Read it before the next call on the manager, which may replace it.
    std::pair<std::int32_t, std::string> error() {
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        std::string msg;
        e->GetErrorMsg(msg);
        return {e->GetErrorCode(), msg};
    }
    // Gives an empty string when the record has no value under the key, so a missing tag and an
    // empty one look the same to the tests.
    std::string tag(IQWT_YKYJ_TaxItem* r, const char* key) {
        std::string v;
        r->GetTagValue(key, v);
        return v;
    }
    // The report file named by the error information after a list save.
    std::string report() {
        auto [code, path] = error();
        EXPECT_EQ(code, kHzxmReportFile);
        // The length test comes first because the suffix has five characters: on a shorter path
        // size() - 5 would wrap around and substr would throw.
        EXPECT_TRUE(path.size() > 5 && path.substr(path.size() - 5) == ".~tmp") << path;
        EXPECT_TRUE(fs::path(path).is_absolute()) << path;
        return LoadFileToString(path);
    }

    // Rows of the summary table with chosen row ids (SDXM, agent and month per row).
    void seed(std::int64_t from, std::int64_t to, std::int32_t agent = TestEnv::AgentId,
              const std::string& sdyf = TestEnv::Month, const std::string& sdxm = "0101") {
        // One transaction for the whole range keeps seeding thousands of rows quick. An ASSERT in
        // this helper ends only the helper, not the test that called it.
        ASSERT_TRUE(db_->BeginTrans());
        ComPtr<IDBCommand> cmd;
        db_->NewCommand(0, cmd);
        // Both ends are included, so seed(1, 4500) writes 4500 rows. The row ids are set
        // explicitly because the month deletion splits its work by row id and the tests predict
        // the segments from them.
        for (std::int64_t id = from; id <= to; ++id) {
            cmd->BindInt64(1, id);
            cmd->BindInt64(2, agent);
            cmd->BindText(3, sdyf);
            cmd->BindText(4, sdxm);
            ASSERT_TRUE(cmd->ExecSQL("INSERT INTO QWT_YKYJ_HZSJMXB (rowid, KJYWRID, SDYF, SDXM, SL) VALUES(?, ?, ?, ?, 3)"));
        }
        ASSERT_TRUE(db_->CommitTrans());
    }
    std::int64_t monthRows(std::int32_t agent = TestEnv::AgentId, const std::string& sdyf = TestEnv::Month) {
        return scalar(Format("SELECT count(*) FROM QWT_YKYJ_HZSJMXB WHERE KJYWRID=%d AND SDYF='%s'", agent, sdyf));
    }

    // The month deletion also enters here, with a null list: it picks its rows by the parameters
    // and not by records.
    std::int32_t saveList(IQWT_YKYJ_TaxItems* items, std::string params, IProgressView* progress = nullptr) {
        return manager_->SaveObjects(items, params, progress);
    }
    std::int32_t saveOne(IQWT_YKYJ_TaxItem* item, std::string params) { return manager_->SaveObject(item, params); }

    ComPtr<IDBMechanism> db_;
    std::int64_t logMark_ = 0;
    // Declared before manager_, so it is destroyed after it: members go in reverse order, and the
    // manager never outlives the doubles installed for it.
    std::unique_ptr<ManagerDoubles> doubles_;  // the declaration month is 201901
    ComPtr<TQWT_YKYJ_TaxItemManagerHZXM> manager_;
};

// ---- the single save -----------------------------------------------------------------------------

TEST_F(HzxmSaveTest, SaveObjectWritesEveryColumnOfTheRecord) {
    // Nearly every amount in this test is different, so two swapped columns cannot cancel out. The
    // four decimals of 1234.5678 check rounding as well: the row must hold 1234.57.
    auto r = record("0101", "10", "1234.5678");
    r->SetWYID("old-id");
    // The apostrophe would end an SQL string literal early if the text were put into the statement
    // unescaped.
    r->SetBZ("O'Brien 的说明");
    r->SetSJLY(2);
    r->SetMSSD(money("2"));
    r->SetJMSE(money("3"));
    r->SetYKJSE(money("4"));
    r->SetZYKCDJZE(money("5"));
    r->SetFY(money("6"));
    r->SetLJSRE(money("7"));
    r->SetLJFY(money("8"));
    r->SetLJJCFY(money("9"));
    r->SetLJZXKC(money("10.5"));
    r->SetLJQTKC(money("11"));
    r->SetLJZYKCDJZE(money("12"));
    r->SetYNSSDE(money("13"));
    r->SetSSKCS(money("2520"));
    r->SetYNSE(money("14"));
    r->SetYBTSE(money("15"));
    r->SetYJCFY(money("16"));
    ComPtr<IQWT_YKYJ_BQZXKC> zx;
    // The getter hands out a part of the record, not a detached copy: the values set through zx
    // reach the row although only r is passed to the save. The same goes for qt and fj below.
    r->GetBQZXKC(zx);
    zx->SetJBYLAOBXF(money("21"));
    zx->SetJBYLBXF(money("22"));
    zx->SetSYBXF(money("23"));
    zx->SetZFGJJ(money("24"));
    ComPtr<IQWT_YKYJ_BQQTKC> qt;
    r->GetBQQTKC(qt);
    qt->SetNJ(money("31"));
    qt->SetSYJKBX(money("32"));
    qt->SetSYYLBX(money("33"));
    qt->SetJCFY(money("34"));
    qt->SetQT(money("35"));
    qt->SetYXKCDSF(money("36"));
    ComPtr<IQWT_YKYJ_BQZXFJKC> fj;
    r->GetLJZXFJKC(fj);
    fj->SetZNJYZC(money("41"));
    fj->SetDBYLZC(money("42"));
    fj->SetJXJYZC(money("43"));
    fj->SetSYLRZC(money("44"));
    fj->SetZFDKLXZC(money("45"));
    fj->SetZFZJZC(money("46"));

    ASSERT_EQ(saveOne(r.get(), "SAVETYPE=INSERT;"), 0) << error().second;
    auto saved = rows("SELECT * FROM QWT_YKYJ_HZSJMXB");
    ASSERT_EQ(saved.size(), 1u);
    auto& row = saved[0];
    const std::map<std::string, std::string> texts = {
        {"KJYWRID", "12"}, {"SJLY", "2"}, {"GXBZ", "1"}, {"QSRQ", "2019-01-01"}, {"ZZRQ", "2019-01-31"},
        {"SDYF", "201901"}, {"SDXM", "0101"}, {"KJYF", "201902"}, {"BZ", "O'Brien 的说明"}};
    for (const auto& [column, want] : texts) EXPECT_EQ(row[column], want) << column;
    // Amounts are compared as Currency because the column text may spell the same value in
    // different ways. Two totals are worked out by hand: 21+22+23+24 gives BQZXKCHJ 90, and 41 to
    // 46 add up to ZXFJKCHJLJ 261. BQQTKCHJ, QTJE and KCJJCHJ are read from the objects, so the
    // row must agree with what the record itself reports.
    const std::map<std::string, Currency> amounts = {
        {"SRE", money("1234.57")}, {"MSSD", money("2")}, {"JMSE", money("3")}, {"YKJSE", money("4")},
        {"ZYKCDJZE", money("5")}, {"FY", money("6")}, {"LJSRE", money("7")}, {"LJFY", money("8")},
        {"LJJCFY", money("9")}, {"LJZXKC", money("10.5")}, {"LJQTKC", money("11")}, {"LJZYKCDJZE", money("12")},
        {"YNSSDE", money("13")}, {"SL", money("10")}, {"SSKCS", money("2520")}, {"YNSE", money("14")},
        {"YBTSE", money("15")}, {"YJCFY", money("16")}, {"JBYLAOBXF", money("21")}, {"JBYLBXF", money("22")},
        {"SYBXF", money("23")}, {"ZFGJJ", money("24")}, {"BQZXKCHJ", money("90")}, {"NJ", money("31")},
        {"SYJKBX", money("32")}, {"SYYLBX", money("33")}, {"JCFY", money("34")}, {"QT", money("35")},
        {"YXKCDSF", money("36")}, {"BQQTKCHJ", qt->GetBQQTKCHJ()}, {"QTJE", r->GetQTJE()},
        {"KCJJCHJ", r->GetKCJJCHJ()}, {"ZNJYZCLJ", money("41")}, {"DBYLZCLJ", money("42")},
        {"JXJYZCLJ", money("43")}, {"SYLRZCLJ", money("44")}, {"ZFDKLXZCLJ", money("45")},
        {"ZFZJZCLJ", money("46")}, {"ZXFJKCHJLJ", money("261")}};
    for (const auto& [column, want] : amounts) {
        auto have = Currency::parse(row[column]);
        // Stops the test before the result is dereferenced below when a column is empty or not a
        // number.
        ASSERT_TRUE(have) << column << "=" << row[column];
        EXPECT_EQ(*have, want) << column << "=" << row[column];
    }
    // A fresh row id, never the record's own; the single save leaves the record's tags alone.
    EXPECT_FALSE(row["WYID"].empty());
    EXPECT_NE(row["WYID"], "old-id");
    std::string tagText;
    r->GetTag(tagText);
    EXPECT_EQ(tagText, "");
}

// The key is not unique in the table. The single save inserts without looking for an existing row,
// and its update and delete then act on every row that matches the key.
TEST_F(HzxmSaveTest, SaveObjectInsertsANewRowEachTimeThenUpdatesAndDeletesByKey) {
    auto r = record("0402", "3", "100");
    r->SetBZ("O'Brien 的说明");
    ASSERT_EQ(saveOne(r.get(), "SAVETYPE=INSERT;"), 0);
    ASSERT_EQ(saveOne(r.get(), "SAVETYPE=INSERT;"), 0);  // no save filter: a second row
    auto saved = rows("SELECT WYID, BZ FROM QWT_YKYJ_HZSJMXB ORDER BY rowid");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_NE(saved[0]["WYID"], saved[1]["WYID"]);
    EXPECT_EQ(saved[1]["BZ"], "O'Brien 的说明");

    // Another rate is another key: left alone by the update and the delete below.
    auto other = record("0402", "10", "1");
    ASSERT_EQ(saveOne(other.get(), "SAVETYPE=INSERT;"), 0);

    r->SetSRE(money("250.5"));
    r->SetBZ("改为 'x' 说明");
    // Both rows at rate 3 share the key, so one update must change the two of them to 250.5.
    ASSERT_EQ(saveOne(r.get(), "SAVETYPE=UPDATE;"), 0);
    for (auto& row : rows("SELECT SRE, BZ FROM QWT_YKYJ_HZSJMXB WHERE SL=3")) {
        EXPECT_EQ(*Currency::parse(row["SRE"]), money("250.5"));
        EXPECT_EQ(row["BZ"], "改为 'x' 说明");
    }
    EXPECT_EQ(rows("SELECT SRE FROM QWT_YKYJ_HZSJMXB WHERE SL=10")[0]["SRE"], "1");

    // Takes both rows at rate 3 together; the single row left is the one at rate 10.
    ASSERT_EQ(saveOne(r.get(), "SAVETYPE=DELETE;"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB WHERE SL=3"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB"), 1);
}

TEST_F(HzxmSaveTest, UpdateMatchesThePeriodDatesAndDeleteDoesNot) {
    // Two rows of one key (agent, rate, month, item) that differ only by their period.
    auto whole = record("0101", "3", "100");
    auto late = record("0101", "3", "200");
    late->SetQSRQ(encodeDate(2019, 1, 15));
    ASSERT_EQ(saveOne(whole.get(), "SAVETYPE=INSERT;"), 0);
    ASSERT_EQ(saveOne(late.get(), "SAVETYPE=INSERT;"), 0);

    whole->SetSRE(money("111"));
    // The update's condition includes the period, so only the row starting on 1 January becomes
    // 111. Matched by key alone, the row starting on the 15th would lose its 200.
    ASSERT_EQ(saveOne(whole.get(), "SAVETYPE=UPDATE;"), 0);
    auto table = rows("SELECT QSRQ, SRE FROM QWT_YKYJ_HZSJMXB ORDER BY rowid");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(*Currency::parse(table[0]["SRE"]), money("111"));
    EXPECT_EQ(table[1]["QSRQ"], "2019-01-15");
    EXPECT_EQ(*Currency::parse(table[1]["SRE"]), money("200"));

    // The delete's key has no period: both rows go.
    ASSERT_EQ(saveOne(whole.get(), "SAVETYPE=DELETE;"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB"), 0);
}

TEST_F(HzxmSaveTest, SaveObjectRefusals) {
    // Any other save type gives an empty statement, which the database does not run.
    auto r = record("0101", "3", "100");
    // DELFFYF is a valid type for the list save, where it deletes a month, but the single save has
    // no statement for it.
    EXPECT_EQ(saveOne(r.get(), "SAVETYPE=DELFFYF;"), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("数据保存出错。")));

    // A tax record of the general kind, without the summary interface that the manager needs to
    // read the columns.
    auto plain = NewRecord(nullptr, "0101", money("100"));
    EXPECT_EQ(saveOne(plain.get(), "SAVETYPE=INSERT;"), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("传入的税收对象不支持汇总申报接口。")));
    EXPECT_EQ(saveOne(nullptr, "SAVETYPE=INSERT;"), -1);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB"), 0);
}

// A commit the database refuses (as a full disk would at the last moment: here an orphan of a
// deferred foreign key, checked at the commit alone) tells the user the database's reason, for the
// single and the list save, and keeps nothing.
TEST_F(HzxmSaveTest, ARefusedCommitTellsTheDatabasesReason) {
    exec("CREATE TEMP TABLE hzsave_parent (ID INTEGER PRIMARY KEY)");
    exec("CREATE TEMP TABLE hzsave_child (PID INTEGER REFERENCES hzsave_parent (ID) DEFERRABLE INITIALLY DEFERRED)");
    // Each insert into the summary table also adds a child row pointing at parent 1, which does
    // not exist. As the constraint is deferred, the insert itself succeeds and the violation
    // appears only at the commit.
    exec("CREATE TEMP TRIGGER hzsave_commit AFTER INSERT ON main.QWT_YKYJ_HZSJMXB "
         "BEGIN INSERT INTO hzsave_child VALUES (1); END");
    exec("PRAGMA foreign_keys = ON");
    auto one = record("0101", "3", "100");
    auto other = record("0101", "10", "200");
    // Results and errors are kept in variables and checked only after the cleanup. The error is
    // copied after each save, since both saves go through the same manager.
    const std::int32_t single = saveOne(one.get(), "SAVETYPE=INSERT;");
    const auto singleError = error();
    const std::int32_t listed = saveList(list({other.get()}).get(), "SAVETYPE=INSERT;");
    const auto listError = error();
    exec("PRAGMA foreign_keys = OFF");
    exec("DROP TRIGGER IF EXISTS temp.hzsave_commit");
    exec("DROP TABLE IF EXISTS temp.hzsave_child");
    exec("DROP TABLE IF EXISTS temp.hzsave_parent");

    for (const auto& [result, told] : {std::make_pair(single, singleError), std::make_pair(listed, listError)}) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(told.first, 1);
        EXPECT_EQ(told.second, "执行数据库操作失败，请联系主管税务机关。原因：FOREIGN KEY constraint failed");
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB"), 0);
}

// ---- the list save --------------------------------------------------------------------------------

TEST_F(HzxmSaveTest, InsertListUpdatesSavedRowsAndInsertsNewOnes) {
    auto saved = record("0101", "10", "100");
    ASSERT_EQ(saveOne(saved.get(), "SAVETYPE=INSERT;"), 0);
    // Remembered to prove that the saved row is changed in place and not deleted and written again
    // under a new id.
    const std::string wyid = rows("SELECT WYID FROM QWT_YKYJ_HZSJMXB")[0]["WYID"];

    auto again = record("0101", "10.00", "200");  // same key as the saved row
    again->SetBZ("O'Brien 的说明");
    auto fresh = record("0101", "3", "50");
    auto items = list({again.get(), fresh.get()});
    auto progress = makeCom<RecordingProgressView>();
    ASSERT_EQ(saveList(items.get(), "SAVETYPE=INSERT;", progress.get()), 0) << error().second;

    // The type passed in was INSERT for the whole list; the tag holds what was decided for the
    // single record, and the counts in the report follow these decisions.
    EXPECT_EQ(tag(again.get(), "SAVETYPE"), "UPDATE");
    EXPECT_EQ(tag(fresh.get(), "SAVETYPE"), "INSERT");
    for (auto* r : {static_cast<IQWT_YKYJ_TaxItem*>(again.get()), static_cast<IQWT_YKYJ_TaxItem*>(fresh.get())}) {
        EXPECT_EQ(tag(r, "SAVERESULT"), "1");
        EXPECT_EQ(tag(r, "STATE"), "0");
        EXPECT_EQ(tag(r, "EDITSTATE"), "0");
    }
    auto table = rows("SELECT WYID, SL, SRE, BZ FROM QWT_YKYJ_HZSJMXB ORDER BY rowid");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0]["WYID"], wyid);  // updated in place
    EXPECT_EQ(*Currency::parse(table[0]["SRE"]), money("200"));
    EXPECT_EQ(table[0]["BZ"], "O'Brien 的说明");
    EXPECT_EQ(*Currency::parse(table[1]["SRE"]), money("50"));

    EXPECT_EQ(report(), kHeader + "\r\n" + footer(2, 1, 1, 0));
    // The unpaired bracket after the first count belongs to the expected text, which is compared
    // exactly.
    EXPECT_EQ(newLogEntries(),
              std::vector<std::string>{"所得月份[201901]：共导入[2]条]信息，其中新增[1]条，修改[1]条，删除[0]条。"});

    // Two progress stages are expected: loading the filter of saved keys, then saving. Each opened
    // stage must also be closed, which balanced() checks.
    ASSERT_EQ(progress->starts.size(), 2u);
    EXPECT_EQ(progress->starts[0].text, "正在加载保存过滤器");
    EXPECT_EQ(progress->starts[0].max, 1);
    EXPECT_EQ(progress->starts[1].text, "");
    EXPECT_EQ(progress->starts[1].max, 1);
    EXPECT_EQ(progress->starts[1].caption, "进度");
    EXPECT_EQ(progress->texts, (std::vector<std::string>{"正在加载保存过滤器[1/1]", "正在保存[1/2]，请稍等",
                                                         "正在保存[2/2]，请稍等"}));
    EXPECT_TRUE(progress->balanced());
}

TEST_F(HzxmSaveTest, UnsavedRecordsSharingAKeyAreAllInserted) {
    // The filter holds what was saved before the list: a key repeated inside the list is new twice.
    auto a = record("0103", "3", "1");
    auto b = record("0103", "3.00", "2");
    auto items = list({a.get(), b.get()});
    ASSERT_EQ(saveList(items.get(), "SAVETYPE=INSERT;"), 0) << error().second;
    EXPECT_EQ(tag(a.get(), "SAVETYPE"), "INSERT");
    EXPECT_EQ(tag(b.get(), "SAVETYPE"), "INSERT");
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB"), 2);
    // Both count as added. Had the first insert been entered into the filter, the second record
    // would have been an update and the footer would read 2, 1, 1, 0.
    EXPECT_EQ(report(), kHeader + "\r\n" + footer(2, 2, 0, 0));
}

TEST_F(HzxmSaveTest, AListSaveInsideTheCallersTransactionLeavesItToTheCaller) {
    auto r = record("0101", "3", "1");
    auto items = list({r.get()});
    ASSERT_TRUE(db_->BeginTrans());
    ASSERT_EQ(saveList(items.get(), "SAVETYPE=INSERT;"), 0) << error().second;
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB"), 1);
    // The rollback can remove the row only if the list save has not committed. A save that ended
    // the caller's transaction would leave the row behind.
    ASSERT_TRUE(db_->RollbackTrans());
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB"), 0);
}

TEST_F(HzxmSaveTest, UpdateAndDeleteListsCountByTheirTags) {
    auto a = record("0101", "3", "100");
    auto b = record("0103", "3", "100");
    ASSERT_EQ(saveOne(a.get(), "SAVETYPE=INSERT;"), 0);
    ASSERT_EQ(saveOne(b.get(), "SAVETYPE=INSERT;"), 0);
    a->SetSRE(money("300"));
    auto items = list({a.get()});
    ASSERT_EQ(saveList(items.get(), "SAVETYPE=UPDATE;"), 0);
    EXPECT_EQ(report(), kHeader + "\r\n" + footer(1, 0, 1, 0));
    EXPECT_EQ(*Currency::parse(rows("SELECT SRE FROM QWT_YKYJ_HZSJMXB WHERE SDXM='0101'")[0]["SRE"]), money("300"));

    // The same record a goes from an update list to a delete list, so its SAVETYPE tag must be set
    // anew by each save; a stale UPDATE tag would spoil the count of two deletions.
    items = list({a.get(), b.get()});
    ASSERT_EQ(saveList(items.get(), "SAVETYPE=DELETE;"), 0);
    EXPECT_EQ(report(), kHeader + "\r\n" + footer(2, 0, 0, 2));
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB"), 0);
}

TEST_F(HzxmSaveTest, AFailingStatementIsReportedAndTheOthersAreSaved) {
    // RAISE(ABORT) undoes just the failing statement and leaves the surrounding transaction open,
    // which is what lets the first and third records still be saved.
    exec("CREATE TRIGGER hzsave_refuse BEFORE INSERT ON QWT_YKYJ_HZSJMXB WHEN NEW.BZ = '拒绝' "
         "BEGIN SELECT RAISE(ABORT, '拒绝写入'); END");
    auto first = record("0101", "3", "1");
    auto second = record("0103", "3", "2");
    second->SetBZ("拒绝");
    auto third = record("0402", "3", "3");
    auto items = list({first.get(), second.get(), third.get()});
    // A refused statement does not make the list save fail: the result is 0, and the failure shows
    // only in the report and in the record's missing tags.
    ASSERT_EQ(saveList(items.get(), "SAVETYPE=INSERT;"), 0);

    EXPECT_EQ(tag(first.get(), "SAVERESULT"), "1");
    EXPECT_EQ(tag(third.get(), "SAVERESULT"), "1");
    // SAVETYPE is set before the statement runs, while SAVERESULT and STATE come only with
    // success. A caller can therefore recognise a failed record by its empty SAVERESULT.
    EXPECT_EQ(tag(second.get(), "SAVERESULT"), "");
    EXPECT_EQ(tag(second.get(), "SAVETYPE"), "INSERT");
    EXPECT_EQ(tag(second.get(), "STATE"), "");
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB WHERE SDXM IN ('0101','0402')"), 2);

    const std::string text = report();
    const std::string tail = "\r\n" + footer(3, 2, 0, 0);
    ASSERT_EQ(text.rfind(kHeader, 0), 0u) << text;
    // Guarantees that header and tail do not overlap, so the subtraction that cuts out the middle
    // cannot wrap below zero.
    ASSERT_GE(text.size(), kHeader.size() + tail.size());
    ASSERT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    // What lies between header and tail is the failure lines, each beginning with its own CRLF.
    // The search for a second one therefore starts at position 2, just past the first line's CRLF.
    const std::string lines = text.substr(kHeader.size(), text.size() - kHeader.size() - tail.size());
    EXPECT_EQ(lines.rfind("\r\n新增出错:", 0), 0u) << lines;
    EXPECT_NE(lines.find("拒绝写入"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("\r\n", 2), std::string::npos) << "one failure line only: " << lines;
    EXPECT_EQ(newLogEntries(),
              std::vector<std::string>{"所得月份[201901]：共导入[3]条]信息，其中新增[2]条，修改[0]条，删除[0]条。"});
}

TEST_F(HzxmSaveTest, AListWithANonSummaryRecordSavesNothing) {
    auto good = record("0101", "3", "1");
    auto plain = NewRecord(nullptr, "0103", money("2"));
    auto items = list({good.get(), plain.get()});
    auto progress = makeCom<RecordingProgressView>();
    // Unlike a statement the database refuses, a record of the wrong kind ends the whole save with
    // -1. It stands second in the list so that there is already an inserted row to take back.
    EXPECT_EQ(saveList(items.get(), "SAVETYPE=INSERT;", progress.get()), -1);
    auto [code, msg] = error();
    EXPECT_EQ(code, 1000001);
    EXPECT_EQ(msg, "[TQWT_YKYJ_TaxItemManagerHZXM.DoSaveObjectsByList]传入的税收对象不支持汇总申报接口。");
    // The first record's row went with the manager's own transaction; no log entry either.
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB"), 0);
    EXPECT_TRUE(newLogEntries().empty());
    EXPECT_TRUE(progress->balanced());
}

TEST_F(HzxmSaveTest, NothingToSaveAndRefusedSaveTypes) {
    auto empty = list({});
    struct Case {
        const char* params;
        IQWT_YKYJ_TaxItems* items;
        std::int32_t result;
        std::int32_t code;
        const char* message;
    } cases[] = {
        {"SAVETYPE=UPDATE;", empty.get(), 6, 2002011, "没有可处理的数据！"},
        {"SAVETYPE=INSERT;", nullptr, 6, 2002011, "没有可处理的数据！"},
        {"SAVETYPE=DELETE;", empty.get(), 6, 2002011, "没有可处理的数据！"},
        {"SAVETYPE=CANCELFFYF;", empty.get(), -1, 2002009, "设置保存数据集出错，不支持的保存类型参数[CANCELFFYF]！"},
        {"", empty.get(), -1, 2002009, "设置保存数据集出错，不支持的保存类型参数[]！"},
    };
    // An empty or null list with a supported type gives 6 and "nothing to process", while an
    // unsupported type gives -1 even though the list is empty too: the type is judged before the
    // content.
    for (const auto& c : cases) {
        EXPECT_EQ(saveList(c.items, c.params), c.result) << c.params;
        EXPECT_EQ(error(), std::make_pair(c.code, std::string(c.message))) << c.params;
    }

    // Deleting by data source passes the dispatch, tags the records and is refused by the list save.
    auto r = record("0101", "3", "1");
    ASSERT_EQ(saveOne(r.get(), "SAVETYPE=INSERT;"), 0);
    auto items = list({r.get()});
    EXPECT_EQ(saveList(items.get(), "SAVETYPE=DELETEBySJLY;DELSDYF=201901;DELSJLY=1;"), -1);
    EXPECT_EQ(error(), std::make_pair(2002009, std::string("设置保存数据集出错，不支持的保存类型参数[DELETEBySJLY]！")));
    // The tag is written before the refusal, so it is no sign that anything was deleted; the row
    // count below shows the row still there.
    EXPECT_EQ(tag(r.get(), "SAVETYPE"), "DELETEBySJLY");
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_HZSJMXB"), 1);
    EXPECT_TRUE(newLogEntries().empty());
}

// ---- the month deletion ---------------------------------------------------------------------------

TEST_F(HzxmSaveTest, MonthDeletionRunsInSegmentsOfTheBlockSize) {
    ComPtr<ISysConfig> config;
    TestEnv::get().globalVars()->GetGlobalSysConfig(config);
    ASSERT_TRUE(config);
    // The configuration is shared by the whole test run, so the old block size is put back in a
    // destructor, which also runs when an ASSERT leaves the test early.
    struct RestoreBlockSize {
        ISysConfig* config;
        std::int32_t value;
        ~RestoreBlockSize() { config->SetBlockSize(value); }
    } restore{config.get(), config->GetBlockSize()};
    struct Case {
        std::int64_t lastId;
        std::int32_t blockSize;
        // Expected progress: 0, 10 and 10 before the deleting starts, then the other 90 points
        // shared evenly by the segments. 4500 rows in blocks of 2000 need three segments of 30
        // points, giving 40, 70, 100. 4000 rows in blocks of 2000, or 4500 in blocks of 3000, need
        // two of 45, giving 55, 100.
        std::vector<std::int32_t> positions;
    } cases[] = {
        {4500, 2000, {0, 10, 10, 40, 70, 100}},
        {4000, 2000, {0, 10, 10, 55, 100}},
        {4500, 3000, {0, 10, 10, 55, 100}},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM QWT_YKYJ_HZSJMXB");
        seed(1, c.lastId);
        // Rows of another agent and of another month inside the ranges stay.
        seed(c.lastId + 1, c.lastId + 5, 13);
        // In the 4000-row case the foreign rows have ids 4001 to 4008, yet two segments of 2000
        // are still expected: only the rows to be deleted set the range.
        seed(c.lastId + 6, c.lastId + 8, TestEnv::AgentId, "201902");
        config->SetBlockSize(c.blockSize);
        auto progress = makeCom<RecordingProgressView>();
        EXPECT_EQ(saveList(nullptr, "SAVETYPE=DELFFYF;DELSDYF=201901;", progress.get()), 0) << error().second;
        EXPECT_EQ(progress->positions, c.positions) << c.lastId << "/" << c.blockSize;
        ASSERT_EQ(progress->starts.size(), 1u);
        EXPECT_EQ(progress->starts[0].text, "正在清除[201901]月份数据");
        EXPECT_EQ(progress->starts[0].max, 100);
        EXPECT_EQ(progress->starts[0].caption, "进度");
        EXPECT_TRUE(progress->balanced());
        EXPECT_EQ(monthRows(), 0);
        EXPECT_EQ(monthRows(13), 5);
        EXPECT_EQ(monthRows(TestEnv::AgentId, "201902"), 3);
    }
    // One entry for each of the three cases, however many segments a case took. The inner brackets
    // are empty because no income item was given.
    EXPECT_EQ(newLogEntries(), std::vector<std::string>(3, "所得月份[201901]所得项目[汇总申报()]：删除整月数据。"));
}

// Items 0400 and 0402 stand for groups that split the 04 codes between them: 0400 removes 0401 and
// 0499, while 0402 removes 0402, 0403 and 0489. 0101 removes only itself, and an empty item
// removes the whole month.
TEST_F(HzxmSaveTest, MonthDeletionFiltersTheIncomeItems) {
    const std::vector<std::string> codes = {"0101", "0103", "0401", "0402", "0403", "0489", "0499"};
    struct Case {
        const char* sdxm;
        std::set<std::string> left;
    } cases[] = {
        {"0400", {"0101", "0103", "0402", "0403", "0489"}},
        {"0402", {"0101", "0103", "0401", "0499"}},
        {"0101", {"0103", "0401", "0402", "0403", "0489", "0499"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM QWT_YKYJ_HZSJMXB");
        std::int64_t id = 1;
        for (const auto& code : codes) {
            // Two rows for each code, with ids 1-2, 3-4 and so on, so that the explicit row ids
            // never collide.
            seed(id, id + 1, TestEnv::AgentId, TestEnv::Month, code);
            id += 2;
        }
        const std::string params = std::string("SAVETYPE=DELFFYF;DELSDYF=201901;SDXM=") + c.sdxm + ";";
        EXPECT_EQ(saveList(nullptr, params), 0) << c.sdxm;
        std::set<std::string> left;
        for (auto& r : rows("SELECT SDXM FROM QWT_YKYJ_HZSJMXB")) left.insert(r["SDXM"]);
        EXPECT_EQ(left, c.left) << c.sdxm;
    }
    std::string wageName;
    IncomeItemDict()->GetNameByCode("0101", wageName);
    auto log = newLogEntries();
    ASSERT_EQ(log.size(), 4u);
    // Index 2 is the third case, item 0101. The name comes from the dictionary, so the check does
    // not depend on its wording.
    EXPECT_EQ(log[2], "所得月份[201901]所得项目[汇总申报(" + wageName + ")]：删除整月数据。");
}

TEST_F(HzxmSaveTest, AnEmptyMonthDeletesNothingAndWritesNoLog) {
    seed(1, 3, TestEnv::AgentId, "201902");
    auto progress = makeCom<RecordingProgressView>();
    EXPECT_EQ(saveList(nullptr, "SAVETYPE=DELFFYF;DELSDYF=201901;", progress.get()), 0);
    // Progress stops at 10 because there is no range to split into segments; the call still
    // succeeds.
    EXPECT_EQ(progress->positions, (std::vector<std::int32_t>{0, 10}));
    EXPECT_TRUE(progress->balanced());
    EXPECT_EQ(monthRows(TestEnv::AgentId, "201902"), 3);
    EXPECT_TRUE(newLogEntries().empty());
}

TEST_F(HzxmSaveTest, WithoutAMonthTheDeclarationMonthIsDeleted) {
    // Moved away from the fixture's 201901 so that falling back to the declaration month can be
    // told apart from a fixed default: the rows of 201901 have to survive.
    doubles_->declare->sdyf = "201903";
    seed(1, 4, TestEnv::AgentId, "201903");
    seed(5, 6, TestEnv::AgentId, "201901");
    EXPECT_EQ(saveList(nullptr, "SAVETYPE=DELFFYF;DELSDYF=;"), 0);
    EXPECT_EQ(monthRows(TestEnv::AgentId, "201903"), 0);
    EXPECT_EQ(monthRows(TestEnv::AgentId, "201901"), 2);
    EXPECT_EQ(newLogEntries(), std::vector<std::string>{"所得月份[201903]所得项目[汇总申报()]：删除整月数据。"});
}

TEST_F(HzxmSaveTest, AFailingSegmentLeavesTheWholeMonth) {
    seed(1, 4500);
    // The first segment must succeed and the second fail. Its bounds are reported as 2001-4001, so
    // refusing only ids above 2001 lets the first segment pass whichever side takes row 2001. This
    // relies on the configured block size being 2000, as the test does not set it.
    exec("CREATE TRIGGER hzsave_refuse BEFORE DELETE ON QWT_YKYJ_HZSJMXB WHEN OLD.rowid > 2001 "
         "BEGIN SELECT RAISE(ABORT, '拒绝删除'); END");
    auto progress = makeCom<RecordingProgressView>();
    EXPECT_EQ(saveList(nullptr, "SAVETYPE=DELFFYF;DELSDYF=201901;", progress.get()), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("分段删除[QWT_YKYJ_HZSJMXB]表ID为[2001-4001]间数据时出错！")));
    EXPECT_EQ(monthRows(), 4500);  // the first segment's rows came back with the rollback
    EXPECT_TRUE(progress->balanced());
    EXPECT_TRUE(newLogEntries().empty());
}

}  // namespace hzxm_save_cases
}  // namespace qwt::wagetax::test
