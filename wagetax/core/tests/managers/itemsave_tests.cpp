// Saving with the base item manager: insert-or-update, the report, per-record failures, the month
// deletion in key blocks, the sub-table totals and a large list in one transaction.
#include <gtest/gtest.h>

#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "testing/support/progress.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/tests/managers/mgrfixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::TestEnv;

namespace itemsave_cases {  // named: batched compilation puts other files beside this one

using SaveTest = ItemManagerTest;

TEST_F(SaveTest, InsertOfExistingKeysBecomesAnUpdateAndTheReportCountsIt) {
    seed("P1", "10");
    auto existing = record("P1", "11");
    auto fresh = record("P2", "20");
    auto items = list({existing.get(), fresh.get()});
    ASSERT_EQ(manager_->SaveObjects(items.get(), "SAVETYPE=INSERT;", nullptr), 0) << error().second;
    EXPECT_EQ(tag(existing.get(), "SAVETYPE"), "UPDATE");
    EXPECT_EQ(tag(fresh.get(), "SAVETYPE"), "INSERT");
    for (auto* r : {existing.get(), fresh.get()}) {
        EXPECT_EQ(tag(r, "SAVERESULT"), "1");
        EXPECT_EQ(tag(r, "STATE"), "0");
        EXPECT_EQ(tag(r, "EDITSTATE"), "0");
    }
    EXPECT_EQ(monthRows(), 2);
    EXPECT_EQ(scalar("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE NSRID='P1'"), 11);
    EXPECT_EQ(report(), ReportHeader("正常工资薪金") + "\r\n" + ReportFooter(2, 1, 1, 0));
    EXPECT_EQ(newLogEntries(), std::vector<std::string>{"所得月份[201901]所得项目[正常工资薪金]：共导入[2]条]信息，"
                                                         "其中新增[1]条，修改[1]条，删除[0]条。"});
}

// The marking and the save rewrite a record's tag from its own: one whose tag differs from the
// record's before (and the one after it, back to the first tag) keeps what its tag alone holds.
TEST_F(SaveTest, EachRecordsTagIsRewrittenFromItsOwnWhenItsNeighbourDiffers) {
    auto first = record("P1", "1");
    auto marked = record("P2", "2");
    auto third = record("P3", "3");
    marked->SetTagValue("MARK", "1");
    auto items = list({first.get(), marked.get(), third.get()});
    ASSERT_EQ(manager_->SaveObjects(items.get(), "SAVETYPE=INSERT;", nullptr), 0) << error().second;
    for (auto* r : {first.get(), marked.get(), third.get()}) {
        EXPECT_EQ(tag(r, "SAVETYPE"), "INSERT");
        EXPECT_EQ(tag(r, "SAVERESULT"), "1");
    }
    EXPECT_EQ(tag(first.get(), "MARK"), "");
    EXPECT_EQ(tag(marked.get(), "MARK"), "1");
    EXPECT_EQ(tag(third.get(), "MARK"), "");
    EXPECT_EQ(monthRows(), 3);
}

TEST_F(SaveTest, EmptyListsAndUnknownSaveTypesChangeNothing) {
    seed("P1", "10");
    EXPECT_EQ(manager_->SaveObjects(list({}).get(), "SAVETYPE=INSERT;", nullptr), 6);
    EXPECT_EQ(error(), std::make_pair(kItemMgrNothingToSave, std::string("没有可处理的数据！")));
    EXPECT_EQ(manager_->SaveObjects(list({record("P2", "1").get()}).get(), "SAVETYPE=MERGE;", nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(kItemMgrBadSaveType, std::string("设置保存数据集出错，不支持的保存类型参数[MERGE]！")));
    EXPECT_EQ(monthRows(), 1);
    EXPECT_EQ(sbcb_->saves, 0);
}

// Every failed record's line names it with its own reason; a builder that runs nothing saves nothing.
TEST_F(SaveTest, EachFailedRecordReportsItsOwnReason) {
    exec("CREATE TRIGGER wage_refuse BEFORE INSERT ON QWT_YKYJ_GZXJB WHEN NEW.NSRID = 'P4' "
         "BEGIN SELECT RAISE(ABORT, '拒绝写入'); END");
    auto negative = record("P1", "-1", "负数");
    auto odd = record("P2", "5", "怪类型");
    auto empty = record("P3", "5", "空语句");
    auto refused = record("P4", "5", "被拒");
    auto good = record("P5", "5", "正常");
    manager_->emptyStatementFor = "P3";
    auto items = list({negative.get(), odd.get(), empty.get(), refused.get(), good.get()});
    // A record's own save type reaches the builder when the list's marking is bypassed.
    ASSERT_EQ(manager_->Init(), 0);
    ASSERT_EQ(manager_->DoBeforeSaveObjects("INSERT", items.get(), DefaultProgressView().get(), ""), 0);
    odd->SetTagValue("SAVETYPE", "MERGE");
    ASSERT_EQ(manager_->DoSaveObjectsByList(items.get(), "SAVETYPE=INSERT;", DefaultProgressView().get()), 0);
    const std::string text = report();
    EXPECT_EQ(text, ReportHeader("正常工资薪金") + "\r\n纳税人[负数]：收入额不能为负数。" +
                        "\r\n纳税人[怪类型]：不支持的保存类型[MERGE]。" +
                        "\r\n纳税人[空语句]：新增出错:无法生成保存语句。" + "\r\n纳税人[被拒]：新增出错:拒绝写入" +
                        "\r\n" + ReportFooter(5, 1, 0, 0));
    EXPECT_EQ(tag(empty.get(), "SAVERESULT"), "");
    EXPECT_EQ(tag(good.get(), "SAVERESULT"), "1");
    EXPECT_EQ(monthRows(), 1);
}

TEST_F(SaveTest, MonthDeletionsTakeTheirMonthAndDataSourcesOnly) {
    seed("P1", "1", 1);
    seed("P2", "1", 5);
    seed("P3", "1", 9);
    seed("P4", "1", 1, "201812");
    ASSERT_EQ(manager_->SaveObjects(nullptr, "SAVETYPE=DELETEBySJLY;DELSJLY=2,9;", nullptr), 0) << error().second;
    EXPECT_EQ(rows("SELECT NSRID FROM QWT_YKYJ_GZXJB WHERE SDYF='201901'").size(), 1u);
    EXPECT_EQ(manager_->SaveObjects(nullptr, "SAVETYPE=DELETEBySJLY;DELSJLY=1,x;", nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("数据来源不是整数！")));
    ASSERT_EQ(manager_->SaveObjects(nullptr, "SAVETYPE=DELFFYF;", nullptr), 0);
    EXPECT_EQ(monthRows(), 0);
    EXPECT_EQ(monthRows("201812"), 1);
    const auto logged = newLogEntries();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1], "所得月份[201901]所得项目[正常工资薪金]：删除整月数据。");
    // A month of no rows deletes nothing and logs nothing.
    ASSERT_EQ(manager_->SaveObjects(nullptr, "SAVETYPE=DELFFYF;DELSDYF=201701;", nullptr), 0);
    EXPECT_EQ(newLogEntries().size(), 2u);
}

TEST_F(SaveTest, BlocksFollowTheKeyRangeAndASizeOfZeroFallsBackTo2000) {
    for (std::int64_t blockSize : {std::int64_t{2000}, std::int64_t{0}, std::int64_t{-5}}) {
        exec("DELETE FROM QWT_YKYJ_GZXJB");
        exec(Format("WITH RECURSIVE ids(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM ids WHERE id < 4500) "
                    "INSERT INTO QWT_YKYJ_GZXJB (rowid, KJYWRID, NSRID, SDYF, SDXM) "
                    "SELECT id, %d, 'P' || id, '201901', '0101' FROM ids",
                    TestEnv::AgentId));
        exec("DELETE FROM QWT_YKYJ_GZXJB WHERE rowid BETWEEN 2001 AND 2003");  // a gap changes nothing
        auto progress = makeCom<RecordingProgressView>();
        ComPtr<IErrorInfo> error = CreateErrorInfo();
        const auto deleted = DeleteMonthInBlocks(db_.get(), "QWT_YKYJ_GZXJB", TestEnv::AgentId, "201901", "", {},
                                                 blockSize, progress.get(), error.get());
        EXPECT_EQ(deleted, 4497) << blockSize;
        // Three blocks, (0, 2001], (2001, 4001] and (4001, 6001]: positions 10, 40 and 70.
        EXPECT_EQ(progress->positions, (std::vector<std::int32_t>{0, 10, 10, 40, 70, 100})) << blockSize;
        EXPECT_EQ(monthRows(), 0);
    }
}

TEST_F(SaveTest, SubTableTotalsFollowEverySave) {
    seed("P1", "10", 0, "201901", "0101");
    seed("P1", "5", 0, "201901", "0102");
    ASSERT_EQ(manager_->SaveObjects(list({record("P2", "100.25").get()}).get(), "SAVETYPE=INSERT;", nullptr), 0);
    auto* row = sbcb_->row("201901", "0101");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->sbrc, 3);
    EXPECT_EQ(row->sbrs, 2);  // distinct payees
    EXPECT_EQ(row->sre, money("115.25"));
    EXPECT_EQ(row->gxbz, 1);
    EXPECT_EQ(row->kjyf, "201901");
    EXPECT_EQ(manager_->GetSBCBSRE(), money("115.25"));

    // A shared table counts the item's own rows only.
    manager_->sharedTable = true;
    ASSERT_EQ(manager_->SaveObjects(nullptr, "SAVETYPE=DELETEBySJLY;DELSJLY=7,7;", nullptr), 0);
    row = sbcb_->row("201901", "0101");
    EXPECT_EQ(row->sbrc, 2);
    EXPECT_EQ(row->sre, money("110.25"));
    EXPECT_EQ(manager_->GetSBCBSBRC(), 2);
}

// The payees are counted as the rows with an id while no payee has two rows of the month, and as
// the distinct ids otherwise: the same figures either way, a row without an id counted as a row
// but never as a payee.
TEST_F(SaveTest, SubTableTotalsAreThePlainSumsWhateverRowsEachPayeeHas) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> rows;  // payee id (nullptr: none), amount
        int sbrc, sbrs;
        const char* sre;
    };
    const std::vector<Case> cases = {
        {"one row each", {{"P1", "0.1"}, {"P2", "0.2"}, {"P3", "0.3"}, {"P4", "1234567.89"}}, 4, 4, "1234568.49"},
        {"a payee twice", {{"P1", "0.1"}, {"P2", "0.7"}, {"P1", "0.2"}}, 3, 2, "1"},
        {"a row without an id", {{nullptr, "5"}, {"P1", "0.25"}}, 2, 1, "5.25"},
        {"two rows without an id", {{nullptr, "5"}, {nullptr, "6"}, {"P1", "1"}}, 3, 1, "12"},
        {"no rows", {}, 0, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM QWT_YKYJ_GZXJB");
        for (const auto& [nsrid, sre] : c.rows) {
            exec(Format("INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, NSRID, SDYF, SDXM, SRE, MSSD, KCJJCHJ) "
                        "VALUES (%d, %s, '201901', '0101', %s, 1, 0.5)",
                        TestEnv::AgentId, nsrid ? std::string("'") + nsrid + "'" : std::string("NULL"), sre));
        }
        ASSERT_EQ(manager_->UpdateSBCB(), 0);
        auto* row = sbcb_->row("201901", "0101");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->sbrc, c.sbrc);
        EXPECT_EQ(row->sbrs, c.sbrs);
        EXPECT_EQ(row->sre, money(c.sre));
        EXPECT_EQ(row->mssd, Currency::fromInt(c.sbrc));
        EXPECT_EQ(row->kcjjchj, money("0.5").mulInt(c.sbrc));
    }
}

// Two thousand records (twice the default page) go in one call and one transaction; a record the
// builder refuses keeps its stored row and is named in the report, and a failure after the loop
// takes everything back.
TEST_F(SaveTest, TwoThousandRecordsSaveInOneTransaction) {
    constexpr int kCount = 2000;
    seedMany(kCount);
    ComPtr<IQWT_YKYJ_TaxItems> items;
    ASSERT_EQ(manager_->LoadObjects(items, true, nullptr, nullptr, nullptr, false), 0);
    ASSERT_EQ(items->GetCount(), kCount);
    for (int i = 0; i < kCount; ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        items->GetTaxItem(i, r);
        r->SetSRE(money(i == 1234 ? "-1" : "7"));
        r->SetXM(Format("员工%d", i + 1));
    }
    ASSERT_EQ(manager_->SaveObjects(items.get(), "SAVETYPE=INSERT;", nullptr), 0) << error().second;
    const std::string text = report();
    EXPECT_NE(text.find("\r\n纳税人[员工1235]：收入额不能为负数。\r\n"), std::string::npos);
    EXPECT_NE(text.find(ReportFooter(kCount, 0, kCount - 1, 0)), std::string::npos);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_GZXJB WHERE SRE=7"), kCount - 1);
    EXPECT_EQ(scalar("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE NSRID='P01235'"), 100 + 1235);

    // The sub-table refresh fails after every record was written: nothing of the call stays.
    for (int i = 0; i < kCount; ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        items->GetTaxItem(i, r);
        r->SetSRE(money("9"));
    }
    sbcb_->saveResult = -1;
    EXPECT_EQ(manager_->SaveObjects(items.get(), "SAVETYPE=INSERT;", nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("数据保存出错。")));
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_GZXJB WHERE SRE=9"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_GZXJB WHERE SRE=7"), kCount - 1);
}

}  // namespace itemsave_cases
}  // namespace qwt::wagetax::test
