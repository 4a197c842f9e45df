// The exemption manager over the environment's database: loading a month's summaries with their
// stored lines, saving (whole replacement, nested transactions), the checks and the declaration
// check.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/bo/relief/jm_records.h"
#include "testing/support/checks.h"
#include "wagetax/core/tests/schedules/jm_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::EnsureParameterRules;
using qwt::testsupport::exec;
using qwt::testsupport::logText;
using qwt::testsupport::money;
using qwt::testsupport::occurrences;
using qwt::testsupport::reloadParameters;
using qwt::testsupport::removeRule;
using qwt::testsupport::TestEnv;
using qwt::testsupport::writeRule;

namespace jm_manager_tests {

constexpr const char* kCJ = "SXA031900042";  // the disabled/elderly/bereaved item
// The ceiling checks below count a line only when this nature goes with kCJ: 700 under the same
// item with nature 0005012711 passes a ceiling of 600.
constexpr const char* kCJNature = "0005012710";

// "NSRID|SDXM|JMFS|JMJE|state|lines" of every summary of a list.
std::vector<std::string> describe(IQWT_JMSummarys* list) {
    // Entries keep the list's own order, so a comparison with an expected vector also pins the
    // order in which the manager holds its summaries.
    std::vector<std::string> out;
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<IQWT_JMSummary> s;
        list->GetItem(i, s);
        ComPtr<IQWT_JMItems> lines;
        s->GetJMItems(lines);
        // The state is 1 with no stored lines, 2 when the lines add up to the amount and 3 when
        // they do not. Tax-free income of 50 with one stored line of 30 reads
        // "PA01|0101|1|50.00|3|1".
        out.push_back(JMText(s.get(), &IQWT_JMSummary::GetNSRID) + "|" +
                      JMText(s.get(), &IQWT_JMSummary::GetSDXM) + "|" + std::to_string(s->GetJMFS()) + "|" +
                      s->GetJMJE().toString(2) + "|" + std::to_string(s->GetVerifyState()) + "|" +
                      std::to_string(lines->GetCount()));
    }
    return out;
}

class JMLoadTest : public JMManagerTest {
protected:
    // A: itemised, wages with a reduction and a tax-free amount; B: itemised, two author's
    // remuneration rows; C: summary mode; D: not in the register.
    void seedMonth() {
        a_ = payee("PA01", "甲");
        b_ = payee("PB02", "乙");
        // The 2 puts this payee in summary mode, so the wage row of 80 below gives no reduction
        // summary and the stored line of 80 has nothing to match.
        c_ = payee("PC03", "丙", 2);
        // The two amounts are the reduction and the tax-free income; this single row therefore
        // leads to two summaries, one of 100 in mode 0 and one of 50 in mode 1.
        income("QWT_YKYJ_GZXJB", "PA01", "0101", "100", "50");
        income("QWT_YKYJ_FGZXJB", "PB02", "0501", "0", "300");
        // Same payee and item as the row above: the two must merge into one summary of 300 + 200 =
        // 500.
        income("QWT_YKYJ_FGZXJB", "PB02", "0501", "0", "200");
        income("QWT_YKYJ_GZXJB", "PC03", "0101", "80", "0");
        // Without a register record this payee may appear in none of the three lists, although
        // both an income row and a stored line exist.
        income("QWT_YKYJ_GZXJB", "PD04", "0101", "70", "0");
        // If the month were not part of the query, the reduction of PA01 would read 1099.00
        // instead of 100.00.
        income("QWT_YKYJ_GZXJB", "PA01", "0101", "999", "0", "201912");  // another month
        storedLine("PA01", "0101", 0, kCJ, kCJNature, "100");
        // 30 against tax-free income of 50 makes that summary inconsistent, while the line of 100
        // above matches its reduction exactly.
        storedLine("PA01", "0101", 1, "SXA031999999", "0005129999", "30");
        storedLine("PB02", "0101", 0, kCJ, kCJNature, "5");   // no amount for that item: other
        storedLine("PC03", "0101", 0, kCJ, kCJNature, "80");  // summary-mode payee: other
        storedLine("PD04", "0101", 0, kCJ, kCJNature, "70");  // not in the register: dropped
    }
    // The manager's three lists: reductions, tax-free income, the others.
    struct Held {
        // Tests unpack this struct with structured bindings, which go by declaration order. All
        // three members have the same type, so reordering them would swap the lists without a
        // compile error.
        ComPtr<IQWT_JMSummarys> jm, mssd, other;
    };
    Held held() {
        Held h;
        jm_->GetJMSummarys(h.jm);
        jm_->GetMSSDSummarys(h.mssd);
        jm_->GetOtherSummarys(h.other);
        return h;
    }
    // Kept as members so that a test can compare a summary's payee with the very record that was
    // registered, by pointer and not just by value.
    ComPtr<INsrItem> a_, b_, c_;
};

TEST_F(JMLoadTest, InitBuildsSummariesPerPayeeItemAndModeWithTheirStoredLines) {
    seedMonth();
    ASSERT_EQ(jm_->Init(kMonth), 0) << jmError().second;
    auto [jm, mssd, other] = held();
    // Only PA01 qualifies: PB02 has no reduction, PC03 is in summary mode, PD04 is not registered,
    // and the 999 belongs to another month.
    EXPECT_EQ(describe(jm.get()), (std::vector<std::string>{"PA01|0101|0|100.00|2|1"}));
    // The non-wage table's rows come first, as the statement reads them.
    EXPECT_EQ(describe(mssd.get()), (std::vector<std::string>{"PB02|0501|1|500.00|1|0", "PA01|0101|1|50.00|3|1"}));
    // These summaries exist only because of their stored lines. Their amount is 0.00, so lines of
    // 5 and 80 leave them in state 3.
    EXPECT_EQ(describe(other.get()), (std::vector<std::string>{"PB02|0101|0|0.00|3|1", "PC03|0101|0|0.00|3|1"}));

    // The summaries hold the register's payee records; the stored lines carry their values.
    ComPtr<IQWT_JMSummary> s;
    jm->GetItem(0, s);
    ComPtr<INsrItem> who;
    s->GetNsrItem(who);
    EXPECT_EQ(who.get(), a_.get());
    ComPtr<IQWT_JMItems> lines;
    s->GetJMItems(lines);
    ComPtr<IQWT_JMItem> line;
    lines->GetItem(0, line);
    EXPECT_EQ(JMText(line.get(), &IQWT_JMItem::GetJMSX), kCJ);
    EXPECT_EQ(JMText(line.get(), &IQWT_JMItem::GetJMXZ), kCJNature);
    EXPECT_EQ(line->GetKJYWRID(), TestEnv::AgentId);

    // A reload starts the other list afresh instead of adding to it.
    ASSERT_EQ(jm_->Init(kMonth), 0);
    // The pointer was taken before the reload; appending to the same list would make this 4.
    EXPECT_EQ(other->GetCount(), 2);
}

TEST_F(JMLoadTest, BeforeTaxFreeIncomeCountsOnlyReductionsMakeSummaries) {
    seedMonth();
    // Init still gets the same kMonth as in the test above, where it produced two tax-free
    // summaries. The cut-off thus follows the environment's months and not Init's argument.
    TestEnv::get().setMonths("201902", "201901");  // tax-free income is not declared before 2020
    ASSERT_EQ(jm_->Init(kMonth), 0) << jmError().second;
    auto [jm, mssd, other] = held();
    EXPECT_EQ(describe(jm.get()), (std::vector<std::string>{"PA01|0101|0|100.00|2|1"}));
    // The 500 of PB02 under 0501 disappears altogether: it had no stored line that could bring it
    // into the other list.
    EXPECT_EQ(mssd->GetCount(), 0);
    // The stored tax-free line now has no summary of its own.
    EXPECT_EQ(describe(other.get()), (std::vector<std::string>{"PA01|0101|1|0.00|3|1", "PB02|0101|0|0.00|3|1",
                                                               "PC03|0101|0|0.00|3|1"}));
}

TEST_F(JMLoadTest, AmountsOfOnePayeeAndItemInTwoTablesMakeOneSummary) {
    payee("PA01", "甲");
    // 10.10 here and 0.20 in the second table must add up to a single summary of 10.30; with no
    // stored lines it is in state 1.
    income("QWT_YKYJ_GZXJB", "PA01", "0101", "10.10", "0");
    income("QWT_YKYJ_QNJMXB", "PA01", "0101", "0.20", "0");
    ASSERT_EQ(jm_->Init(kMonth), 0);
    ComPtr<IQWT_JMSummarys> jm;
    jm_->GetJMSummarys(jm);
    EXPECT_EQ(describe(jm.get()), (std::vector<std::string>{"PA01|0101|0|10.30|1|0"}));
}

TEST_F(JMLoadTest, LoadObjectsSelectsByModeAndStateAndLoadsTheMonthWhenNothingIsHeld) {
    seedMonth();
    // A state of 0 does not filter: for mode 1 it returns both the unfilled and the inconsistent
    // summary. Mode 0 reads the reductions, while 1 and also 5 read the tax-free list.
    auto load = [&](std::int32_t jmfs, std::int32_t txzt) {
        ComPtr<IQWT_JMQueryCondition> condition;
        jm_->NewQueryCondition(condition);
        condition->SetJMFS(jmfs);
        condition->SetTXZT(txzt);
        ComPtr<IQWT_JMSummarys> list;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would
        // not compile in a lambda that returns a vector.
        EXPECT_EQ(jm_->LoadObjects(condition.get(), list, 0), 0);
        return describe(list.get());
    };
    // No Init: the first load takes the declaration manager's month.
    EXPECT_EQ(load(0, 0), (std::vector<std::string>{"PA01|0101|0|100.00|2|1"}));
    EXPECT_EQ(load(1, 0), (std::vector<std::string>{"PB02|0501|1|500.00|1|0", "PA01|0101|1|50.00|3|1"}));
    EXPECT_EQ(load(5, kJMStateUnfilled), (std::vector<std::string>{"PB02|0501|1|500.00|1|0"}));
    // Neither tax-free summary is consistent (500 has no lines, 50 has only 30), so the call
    // succeeds with an empty list.
    EXPECT_EQ(load(1, kJMStateConsistent), std::vector<std::string>{});

    // Handed the held list itself, the manager fills a new one and keeps its own.
    ComPtr<IQWT_JMQueryCondition> condition;
    jm_->NewQueryCondition(condition);
    condition->SetJMFS(1);
    condition->SetTXZT(kJMStateUnfilled);
    ComPtr<IQWT_JMSummarys> held, list;
    jm_->GetMSSDSummarys(held);
    // The list argument is both input and output. Clearing and filling the list passed in would
    // here destroy the source being filtered.
    list = held;
    ASSERT_EQ(jm_->LoadObjects(condition.get(), list, 0), 0);
    EXPECT_NE(list.get(), held.get());
    // Only the 500 of PB02 is unfilled, so the new list gets one entry while the held one keeps
    // its two.
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(held->GetCount(), 2);
}

TEST_F(JMLoadTest, FailedIncomeQueryKeepsTheHeldLists) {
    seedMonth();
    // The first load has to succeed so that there are held lists for the failing second load to
    // preserve.
    ASSERT_EQ(jm_->Init(kMonth), 0);
    // A temporary table of that name hides the real one and lacks the amounts.
    exec("CREATE TEMP TABLE QWT_YKYJ_TQTXMXB (NSRID TEXT)");
    // The result is stored and checked only after the temporary table is gone, so that no
    // assertion can leave the real table hidden for later tests.
    const std::int32_t result = jm_->Init(kMonth);
    // The temp qualifier confines the drop to the temporary table; the real one of the same name
    // stays.
    exec("DROP TABLE temp.QWT_YKYJ_TQTXMXB");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(jmError(), std::make_pair(1, std::string("查询减免信息失败。")));
    ComPtr<IQWT_JMSummarys> jm;
    jm_->GetJMSummarys(jm);
    // This is the reduction of PA01 from the first load: a failed query must not empty or half
    // fill the lists.
    EXPECT_EQ(jm->GetCount(), 1);
    EXPECT_EQ(occurrences(logText(), "[TQWT_YKYJ_JMXXManager.GetJMSummarysFromDB]查询减免信息失败。"), 1u);
}

// ---- saving -----------------------------------------------------------------------------------

TEST_F(JMManagerTest, SaveObjectReplacesTheSummarysRowsAsAWholeAndKeepsTheHeldList) {
    auto a = payee("PA01", "甲");
    auto b = payee("PB02", "乙");
    income("QWT_YKYJ_GZXJB", "PA01", "0101", "100", "0");
    storedLine("PA01", "0101", 0, "SX1", "XZ1", "60");
    storedLine("PA01", "0101", 0, "SX2", "XZ2", "40");
    storedLine("PA01", "0101", 1, "SX9", "XZ9", "7");   // another mode: untouched
    storedLine("PB02", "0101", 0, "SX1", "XZ1", "10");  // another payee: untouched
    ASSERT_EQ(jm_->Init(kMonth), 0);

    // 100.005 is stored rounded to 100.01. That differs from the summary's 100, which is why the
    // held summary ends in state 3 further down.
    auto edited = summary(a.get(), "0101", 0, "100", {{"SX3", "XZ3", "100.005"}});
    ASSERT_EQ(jm_->SaveObject(edited.get(), 0), 0) << jmError().second;
    EXPECT_EQ(storedLines(), (std::vector<std::string>{"PA01|0101|0|SX3|XZ3|100.01", "PA01|0101|1|SX9|XZ9|7.00",
                                                       "PB02|0101|0|SX1|XZ1|10.00"}));
    ComPtr<IQWT_JMSummarys> jm;
    jm_->GetJMSummarys(jm);
    // Payee, item and mode identify a summary, so the saved one updates the held entry instead of
    // becoming a second one.
    ASSERT_EQ(jm->GetCount(), 1);
    ComPtr<IQWT_JMSummary> held;
    jm->GetItem(0, held);
    EXPECT_NE(held.get(), edited.get());  // the held summary took the saved one's values
    EXPECT_EQ(describe(jm.get()), (std::vector<std::string>{"PA01|0101|0|100.00|3|1"}));

    // A summary the manager does not hold yet is added; one without lines only deletes.
    auto fresh = summary(b.get(), "0401", 1, "0", {});
    ASSERT_EQ(jm_->SaveObject(fresh.get(), 0), 0);
    ComPtr<IQWT_JMSummarys> mssd;
    jm_->GetMSSDSummarys(mssd);
    // Mode 1 decides that the new summary goes to the tax-free list, even with an amount of 0 and
    // no lines.
    ASSERT_EQ(mssd->GetCount(), 1);
    // Saving deletes the stored rows before it inserts the new ones. With nothing to insert, SX3
    // vanishes, while the rows of the other mode and the other payee stay.
    auto emptied = summary(a.get(), "0101", 0, "100", {});
    ASSERT_EQ(jm_->SaveObject(emptied.get(), 0), 0);
    EXPECT_EQ(storedLines(), (std::vector<std::string>{"PA01|0101|1|SX9|XZ9|7.00", "PB02|0101|0|SX1|XZ1|10.00"}));
}

TEST_F(JMManagerTest, AFailedInnerSaveUndoesOnlyItsOwnRows) {
    auto a = payee("PA01", "甲");
    auto b = payee("PB02", "乙");
    storedLine("PB02", "0101", 0, "SX1", "XZ1", "10");
    refuseItem("BAD");
    // The outer transaction makes both saves nested, so the failure of the second must be undone
    // without losing the first.
    ASSERT_TRUE(db_->BeginTrans());
    // The temporary smart pointer lives until the end of the full expression, so the raw pointer
    // stays valid during the call.
    EXPECT_EQ(jm_->SaveObject(summary(a.get(), "0101", 0, "5", {{"SX1", "XZ1", "5"}}).get(), 0), 0);
    // Its delete ran before the refused insert; the savepoint takes both back.
    EXPECT_EQ(jm_->SaveObject(summary(b.get(), "0101", 0, "5", {{"OK", "XZ1", "1"}, {"BAD", "XZ1", "4"}}).get(), 0),
              -1);
    EXPECT_EQ(jmError(), std::make_pair(1, std::string("新增减免事项明细失败。")));
    // The commit must still work after the failed inner save. It keeps the new row of PA01 and the
    // old 10 of PB02, whose deletion was taken back.
    ASSERT_TRUE(db_->CommitTrans());
    EXPECT_EQ(storedLines(), (std::vector<std::string>{"PA01|0101|0|SX1|XZ1|5.00", "PB02|0101|0|SX1|XZ1|10.00"}));
    // The held lists know only the saved summary.
    ComPtr<IQWT_JMSummarys> jm;
    jm_->GetJMSummarys(jm);
    EXPECT_EQ(describe(jm.get()), (std::vector<std::string>{"PA01|0101|0|5.00|2|1"}));
}

TEST_F(JMManagerTest, SaveObjectsReportsAFailedSummaryAndRollsTheBatchBack) {
    auto a = payee("PA01", "甲");
    auto b = payee("PB02", "乙");
    income("QWT_YKYJ_GZXJB", "PA01", "0101", "5", "0");
    storedLine("PA01", "0101", 0, "OLD", "XZ1", "5");
    ASSERT_EQ(jm_->Init(kMonth), 0);
    refuseItem("BAD");
    ComPtr<IQWT_JMSummarys> batch;
    jm_->NewJMSummarys(batch);
    batch->Add(summary(a.get(), "0101", 0, "5", {{"NEW", "XZ1", "5"}}).get());
    batch->Add(summary(b.get(), "0101", 0, "5", {{"BAD", "XZ1", "5"}}).get());
    // The first summary can be saved and the second is refused. The batch is one unit, so OLD has
    // to come back in place of NEW.
    EXPECT_EQ(jm_->SaveObjects(batch.get(), 0, nullptr), -1);
    // The batch reports its own code and text in place of the error of the single insert that
    // caused the failure.
    EXPECT_EQ(jmError(), std::make_pair(1000001, std::string("批量修改减免事项保存时失败。")));
    EXPECT_EQ(storedLines(), (std::vector<std::string>{"PA01|0101|0|OLD|XZ1|5.00"}));
    ComPtr<IQWT_JMSummarys> jm;
    jm_->GetJMSummarys(jm);
    ComPtr<IQWT_JMSummary> held;
    jm->GetItem(0, held);
    ComPtr<IQWT_JMItems> lines;
    held->GetJMItems(lines);
    ComPtr<IQWT_JMItem> line;
    lines->GetItem(0, line);
    // The held lists must agree with the database after the rollback: neither NEW nor the summary
    // of PB02 may show up in them.
    EXPECT_EQ(JMText(line.get(), &IQWT_JMItem::GetJMSX), "OLD");
    EXPECT_EQ(jm->GetCount(), 1);
}

TEST_F(JMManagerTest, SaveObjectsSavesTheBatchAndNamesPayeesWithoutTheDisabledRecord) {
    auto a = payee("PA01", "甲");
    // The last argument gives this payee the disabled record, so the notice below names only PA01
    // although both claim the kCJ item.
    auto b = payee("PB02", "乙", 1, true);
    ComPtr<IQWT_JMSummarys> batch;
    jm_->NewJMSummarys(batch);
    batch->Add(summary(a.get(), "0101", 0, "5", {{kCJ, kCJNature, "5"}}).get());
    batch->Add(summary(b.get(), "0101", 0, "6", {{kCJ, kCJNature, "6"}}).get());
    // A second summary for PA01 under a different exemption item; the payee must still be named
    // just once.
    batch->Add(summary(a.get(), "0501", 1, "7", {{"SXA031999999", "0005129999", "7"}}).get());
    // A result of 0 does not mean an empty error text here: the rows are saved, and the notice
    // about missing records comes back through the same error channel with code 1.
    ASSERT_EQ(jm_->SaveObjects(batch.get(), 0, nullptr), 0) << jmError().second;
    EXPECT_EQ(storedLines().size(), 3u);
    std::string zzlxName;
    // The document type's name is looked up in the dictionary, so the expected text follows the
    // dictionary's wording.
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode("201", zzlxName);
    ASSERT_FALSE(zzlxName.empty());
    EXPECT_EQ(jmError(), std::make_pair(1, std::string("导入成功。以下人员享受了残疾、孤老、烈属减征个人所得税政策，但在【人员"
                                                       "信息采集】中，未采集对应信息，请确认是否符合政策要求。\r\n\r\n") +
                                               "甲 [" + zzlxName + ": 110101199003070001]\r\n"));
    ComPtr<IQWT_JMSummarys> jm, mssd;
    jm_->GetJMSummarys(jm);
    jm_->GetMSSDSummarys(mssd);
    // Nothing was loaded beforehand, so the lists hold just the batch, divided by mode: two
    // reductions and one tax-free summary.
    EXPECT_EQ(jm->GetCount(), 2);
    EXPECT_EQ(mssd->GetCount(), 1);
}

TEST_F(JMLoadTest, ClearZeroListDeletesTheOtherSummarysRowsOnly) {
    seedMonth();
    ASSERT_EQ(jm_->Init(kMonth), 0);
    // Deletion goes by the summaries in the other list, here the lines of PB02 and PC03. An
    // inconsistent summary with an amount of its own, such as 30 against 50, keeps its rows.
    ASSERT_EQ(jm_->ClearZeroList(), 0) << jmError().second;
    // The line of the payee missing from the register is no summary's: it stays.
    EXPECT_EQ(storedLines(), (std::vector<std::string>{"PA01|0101|0|" + std::string(kCJ) + "|0005012710|100.00",
                                                       "PA01|0101|1|SXA031999999|0005129999|30.00",
                                                       "PD04|0101|0|" + std::string(kCJ) + "|0005012710|70.00"}));
    ComPtr<IQWT_JMSummarys> other;
    jm_->GetOtherSummarys(other);
    // The held list is emptied along with the rows, without another Init.
    EXPECT_EQ(other->GetCount(), 0);
}

// ---- checks -----------------------------------------------------------------------------------

class JMCheckTest : public JMManagerTest {
protected:
    void SetUp() override {
        JMManagerTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function. Without this test the code
        // would go on to write rules into an environment that was not set up.
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(EnsureParameterRules());
        // The rule sets a ceiling of 600 for the whole period in which these tests work; the
        // reload after it makes the manager see the written rule.
        writeRule("cjrjmsxGz", R"({"jmsxLb":[{"yxqq":"2019-01-01","yxqz":"2099-12-31","jmsx":"600"}]})");
        reloadParameters();
    }
    // The rule is removed and the parameters reloaded before the base class tears down, so that
    // the ceiling does not reach tests outside this fixture.
    void TearDown() override {
        removeRule("cjrjmsxGz");
        reloadParameters();
        JMManagerTest::TearDown();
    }
};

TEST_F(JMCheckTest, VerifyJMSummaryStopsAtTheFirstFailure) {
    auto plain = payee("PA01", "甲");
    auto disabled = payee("PB02", "乙", 1, true);
    const std::string noRecord =
        "该人员在【人员信息采集】中未采集对应的残孤烈信息，不能享受该项减免。如确认符合政策要求，请先修改并报送人员信息。";
    const std::string ceiling =
        "【姓名:乙】的[残疾、孤老人员和烈属所得减征个人所得税]减免税额合计不能超过减免额度上限[600.00]元";
    const std::string mismatch = "明细减免事项的汇总减免税额与总减免税额不一致，请检查。";
    struct Case {
        // A plain pointer that owns nothing: the two payee variables above must outlive the table.
        INsrItem* who;
        const char* sdxm;
        const char* jmje;
        std::vector<Line> lines;
        std::int32_t result;
        std::string message;
    };
    // In the ceiling case the lines with kCJNature count 300 + 300.01 = 600.01, the lower-case
    // item code included, while the 0.01 under another nature does not. All lines together make
    // 600.02 against a total of 600.01, so the case also shows that the ceiling is checked before
    // the sum.
    const Case cases[] = {
        {plain.get(), "0101", "10", {{"SX1", "XZ1", "4"}, {"SX2", "XZ2", "6"}}, 0, ""},
        {plain.get(), "0101", "10", {{"SX1", "XZ1", "4"}, {"SX2", "", "6"}}, -1,
         "第2行减免事项、减免性质不能为空，请检查。"},
        {plain.get(), "0101", "10", {{"SX1", "XZ1", "4"}, {kCJ, kCJNature, "6"}}, -1, noRecord},
        {plain.get(), "0101", "10", {{"SX1", "XZ1", "4"}, {"SX2", "XZ2", "1"}, {"SX1", "XZ1", "5"}}, -1,
         "第1行与第3行减免事项与性质均相同，请检查。"},
        {plain.get(), "0101", "10", {{"SX1", "XZ1", "4"}, {"SX1", "XZ2", "6"}}, 0, ""},  // same item, other nature
        {plain.get(), "0101", "10", {{"SX1", "XZ1", "4"}}, -1, mismatch},
        {disabled.get(), "0101", "600", {{kCJ, kCJNature, "600"}}, 0, ""},  // at the ceiling
        {disabled.get(), "0101", "600.01", {{kCJ, kCJNature, "300"}, {kCJ, "0005012711", "0.01"},
                                            {"sxa031900042", kCJNature, "300.01"}}, -1, ceiling},
        {disabled.get(), "0109", "700", {{kCJ, kCJNature, "700"}}, 0, ""},  // that item has no ceiling
        {disabled.get(), "0101", "700", {{kCJ, "0005012711", "700"}}, 0, ""},  // another nature
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto s = summary(c.who, c.sdxm, 0, c.jmje, {});
        ComPtr<IQWT_JMItems> items;
        s->GetJMItems(items);
        // Lines go in table order because the messages name them by position counted from 1, as in
        // "第1行与第3行".
        for (const Line& l : c.lines) {
            ComPtr<IQWT_JMItem> item;
            jm_->NewJMItem(item);
            item->SetJMSX(l.jmsx);
            item->SetJMXZ(l.jmxz);
            item->SetJMJE(money(l.jmje));
            items->Add(item.get());
        }
        // Non-fatal checks let the remaining cases run after a failure; the index in the output
        // counts from 0.
        EXPECT_EQ(jm_->VerifyJMSummary(s.get()), c.result) << "case " << i;
        // Passing cases expect an empty text even right after a failing one, so each verification
        // must clear the previous error.
        EXPECT_EQ(jmError().second, c.message) << "case " << i;
    }
}

TEST_F(JMCheckTest, TheCeilingMessageNamesThePayeeToTheCallerOnly) {
    auto disabled = payee("PB02", "乙", 1, true);
    auto s = summary(disabled.get(), "0101", 0, "700", {{kCJ, kCJNature, "700"}});
    ComPtr<IDebugger> debugger = GetDebugger();
    ASSERT_TRUE(debugger);
    const bool was = debugger->IsEnabled();
    // Debug output is switched on so that the check runs under the setting in which the manager
    // would log the most.
    debugger->SetEnabled(true);
    // The log may already contain the phrase from earlier tests, so occurrences before and after
    // the call are compared instead of expecting none.
    const std::string before = logText();
    const std::int32_t result = jm_->CheckCJLSGLJMSE(s.get());
    const std::string after = logText();
    // The former setting is restored before the first assertion on the result, so it is put back
    // whatever the outcome.
    debugger->SetEnabled(was);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(jmError(), std::make_pair(1, std::string("【姓名:乙】的[残疾、孤老人员和烈属所得减征个人所得税]"
                                                       "减免税额合计不能超过减免额度上限[600.00]元")));
    EXPECT_EQ(occurrences(after, "减免额度上限"), occurrences(before, "减免额度上限"));
}

TEST_F(JMCheckTest, WithoutACeilingNothingIsLimited) {
    // SetUp has written the rule, so it is removed here, and the reload is needed for the manager
    // to drop the ceiling it has already read.
    removeRule("cjrjmsxGz");
    reloadParameters();
    auto disabled = payee("PB02", "乙", 1, true);
    auto s = summary(disabled.get(), "0101", 0, "9000", {{kCJ, kCJNature, "9000"}});
    EXPECT_EQ(jm_->CheckCJLSGLJMSE(s.get()), 0);
    // The full verification passes as well: the payee has the disabled record and the single line
    // equals the total of 9000.
    EXPECT_EQ(jm_->VerifyJMSummary(s.get()), 0) << jmError().second;
}

TEST_F(JMCheckTest, VerifyJMSummarysRemovesTheFailingSummariesLastFirst) {
    auto a = payee("PA01", "甲");
    ComPtr<IQWT_JMSummarys> list;
    jm_->NewJMSummarys(list);
    // The first summary fails on its empty nature and the third on 9 against 10; only the middle
    // one is valid.
    list->Add(summary(a.get(), "0101", 0, "10", {{"SX1", "", "10"}}).get());
    list->Add(summary(a.get(), "0401", 0, "10", {{"SX1", "XZ1", "10"}}).get());
    list->Add(summary(a.get(), "0501", 0, "10", {{"SX1", "XZ1", "9"}}).get());
    std::string message = "";
    // The call returns 0 although two summaries fail. A caller learns of them from the message and
    // the shortened list, not from the result.
    EXPECT_EQ(jm_->VerifyJMSummarys(list.get(), message), 0);
    EXPECT_EQ(describe(list.get()), (std::vector<std::string>{"PA01|0401|0|10.00|2|1"}));
    // Going backwards, index 2 is removed before index 0, which leaves the positions still to be
    // visited unchanged. The texts are joined in that same order, so the third summary's comes
    // first.
    EXPECT_EQ(message, "明细减免事项的汇总减免税额与总减免税额不一致，请检查。\r\n第1行减免事项、减免性质不能为空，请检查。");
    // The failures are handed over in the message argument, and the manager's own error text is
    // left empty.
    EXPECT_EQ(jmError().second, "");
    EXPECT_EQ(jm_->VerifyJMSummarys(nullptr, message), -1);
}

// ---- the declaration check -----------------------------------------------------------------------

TEST_F(JMManagerTest, GetCanDeclareAcceptsAnEmptyOrConsistentSchedule) {
    EXPECT_TRUE(jm_->GetCanDeclare()) << jmError().second;  // nothing to explain
    auto a = payee("PA01", "甲");
    income("QWT_YKYJ_GZXJB", "PA01", "0101", "100", "50");
    storedLine("PA01", "0101", 0, "SX1", "XZ1", "100");
    storedLine("PA01", "0101", 1, "SX2", "XZ2", "50");
    // The rows were added after the first check, so the month is loaded again before the second
    // one.
    ASSERT_EQ(jm_->Init(kMonth), 0);
    EXPECT_TRUE(jm_->GetCanDeclare()) << jmError().second;
    EXPECT_EQ(jmError().second, "");
}

// Two payees with a reduction of 100 in the month: 甲 (PA01) with tax-free income 50, 乙 (PB02)
// with the tax-free income given.
class JMDeclareTest : public JMManagerTest {
protected:
    // "0" leaves PB02 without a tax-free summary, so the tax-free list then holds PA01 alone.
    void twoPayees(const char* secondMssd) {
        payee("PA01", "甲");
        payee("PB02", "乙");
        income("QWT_YKYJ_GZXJB", "PA01", "0101", "100", "50");
        income("QWT_YKYJ_GZXJB", "PB02", "0101", "100", secondMssd);
    }
};

TEST_F(JMDeclareTest, GetCanDeclareRefusesAnUnfilledList) {
    // All reductions unfilled: refused although the tax-free list is consistent.
    twoPayees("0");
    storedLine("PA01", "0101", 1, "SX2", "XZ2", "50");
    // There is no Init before this call: the check has to load the month itself in order to find
    // the two unfilled reductions.
    EXPECT_FALSE(jm_->GetCanDeclare());
    EXPECT_EQ(jmError(), std::make_pair(1, std::string("减免事项附表未填写，请完成后再进行申报。")));
}

TEST_F(JMDeclareTest, GetCanDeclareWritesTheInconsistentAndUnfilledSummariesIntoAReport) {
    twoPayees("60");
    // PB02 fails with 90 against a reduction of 100, and PA01 by a single cent, 49.99 against
    // tax-free income of 50. The other two summaries match and must not be reported.
    storedLine("PA01", "0101", 0, "SX1", "XZ1", "100");
    storedLine("PA01", "0101", 1, "SX2", "XZ2", "49.99");
    storedLine("PB02", "0101", 0, "SX1", "XZ1", "90");
    storedLine("PB02", "0101", 1, "SX2", "XZ2", "60");
    ASSERT_EQ(jm_->Init(kMonth), 0);
    EXPECT_FALSE(jm_->GetCanDeclare());
    auto [code, path] = jmError();
    // With code 2 the error text is the path of the report file, whereas code 1 carries the
    // message itself.
    ASSERT_EQ(code, 2) << path;
    // A shorter path would make size() - 5 wrap around, as the size is unsigned, and substr would
    // throw.
    ASSERT_GT(path.size(), 5u);
    EXPECT_EQ(path.substr(path.size() - 5), ".~tmp");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask strips the file type bits. Only the owner may read or write the file, which holds
    // names and document numbers.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string zzlxName, sdxmName;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode("201", zzlxName);
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode("0101", sdxmName);
    ASSERT_FALSE(sdxmName.empty());
    // The file is written in GBK and is converted before it is compared with the literals here.
    const std::string report = fromGbk(LoadFileToString(path));
    // Reductions come before tax-free income, so PB02 precedes PA01. Entries are separated by a
    // line break, and the last one has none after it.
    EXPECT_EQ(report, "===================================================\r\n减免信息数据校验失败，详细错误信息如下：\r\n"
                      "===================================================\r\n"
                      "证件类型[" + zzlxName + "] 证件号码[110101199003070002] 姓名[乙] 原因：[" + sdxmName +
                      "]所得项目的减免税额和减免附表中的减免税额不一致。\r\n"
                      "证件类型[" + zzlxName + "] 证件号码[110101199003070001] 姓名[甲] 原因：[" + sdxmName +
                      "]所得项目的免税收入和免税附表中的免税收入不一致。");
    // The manager leaves the report on disk for its caller, so the test deletes it.
    std::remove(path.c_str());
}

}  // namespace jm_manager_tests
}  // namespace qwt::wagetax::test
