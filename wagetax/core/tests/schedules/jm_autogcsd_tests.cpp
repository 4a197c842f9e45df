// The automatic tax-free lines of author's remuneration: which payees get a proposal, and how
// the confirmed lines are stored and then found by the next load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/bo/relief/jm_records.h"
#include "testing/support/checks.h"
#include "wagetax/core/tests/schedules/jm_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::TestEnv;

namespace jm_autogcsd_tests {

// "NSRID|SDYF|SDXM|JMSX|JMXZ|JMJE|JMFS|SJLY|KJYWRID|has payee" of every proposed line.
std::vector<std::string> describe(IQWT_JMItems* lines) {
    std::vector<std::string> out;
    for (int i = 0; i < lines->GetCount(); ++i) {
        ComPtr<IQWT_JMItem> l;
        lines->GetItem(i, l);
        ComPtr<INsrItem> who;
        l->GetNsrItem(who);
        out.push_back(JMText(l.get(), &IQWT_JMItem::GetNSRID) + "|" + JMText(l.get(), &IQWT_JMItem::GetSDYF) +
                      "|" + JMText(l.get(), &IQWT_JMItem::GetSDXM) + "|" +
                      JMText(l.get(), &IQWT_JMItem::GetJMSX) + "|" + JMText(l.get(), &IQWT_JMItem::GetJMXZ) +
                      "|" + l->GetJMJE().toString(2) + "|" + std::to_string(l->GetJMFS()) + "|" +
                      std::to_string(l->GetSJLY()) + "|" + std::to_string(l->GetKJYWRID()) + "|" + (who ? "1" : "0"));
    }
    return out;
}

class JMAutoGcsdTest : public JMManagerTest {
protected:
    // PA: two rows of 300 and 200; PB: a stored reduction line of the item; PC: summary mode;
    // PE: a declaration mode that is neither; PF: no tax-free amount; PG: another item only;
    // PH: not in the register.
    void seedMonth() {
        payee("PA01", "甲");
        payee("PB02", "乙");
        payee("PC03", "丙", 2);
        payee("PE05", "戊", 0);
        payee("PF06", "己");
        payee("PG07", "庚");
        income("QWT_YKYJ_FGZXJB", "PA01", "0501", "0", "300");
        income("QWT_YKYJ_FGZXJB", "PA01", "0501", "0", "200");
        income("QWT_YKYJ_FGZXJB", "PA01", "0501", "0", "999", "201912");
        income("QWT_YKYJ_FGZXJB", "PB02", "0501", "0", "100");
        storedLine("PB02", "0501", 0, "SX1", "XZ1", "1");
        income("QWT_YKYJ_FGZXJB", "PC03", "0501", "0", "100");
        income("QWT_YKYJ_FGZXJB", "PE05", "0501", "0", "80.5");
        income("QWT_YKYJ_FGZXJB", "PF06", "0501", "10", "0");
        income("QWT_YKYJ_FGZXJB", "PG07", "0401", "0", "100");
        income("QWT_YKYJ_FGZXJB", "PH08", "0501", "0", "100");
    }
    const std::vector<std::string> expected_{
        "PA01|202001|0501|SXA031999999|0005129999|500.00|1|0|12|0",
        "PE05|202001|0501|SXA031999999|0005129999|80.50|1|0|12|0",
    };
};

TEST_F(JMAutoGcsdTest, ProposesOneLinePerItemisedPayeeWithoutAStoredLineOfTheItem) {
    seedMonth();
    ComPtr<IQWT_JMItems> proposed;
    jm_->GetNeedAutoCreateJMItemsForGCSD(kMonth, proposed);
    ASSERT_TRUE(proposed);
    EXPECT_EQ(describe(proposed.get()), expected_);
    EXPECT_EQ(jmError().second, "");

    // Whether tax-free income is declared in the month changes nothing here.
    TestEnv::get().setMonths("201902", "201901");
    jm_->GetNeedAutoCreateJMItemsForGCSD(kMonth, proposed);
    EXPECT_EQ(describe(proposed.get()), expected_);
}

TEST_F(JMAutoGcsdTest, SavedLinesExplainTheTaxFreeAmountAtTheNextLoadAndAreNotProposedAgain) {
    seedMonth();
    ComPtr<IQWT_JMItems> proposed;
    jm_->GetNeedAutoCreateJMItemsForGCSD(kMonth, proposed);
    ASSERT_EQ(jm_->SaveAutoCreateJMItemsForGCSD(proposed.get(), nullptr), 0) << jmError().second;
    EXPECT_EQ(storedLines(), (std::vector<std::string>{"PA01|0501|1|SXA031999999|0005129999|500.00",
                                                       "PB02|0501|0|SX1|XZ1|1.00",
                                                       "PE05|0501|1|SXA031999999|0005129999|80.50"}));
    ComPtr<IQWT_JMItems> again;
    jm_->GetNeedAutoCreateJMItemsForGCSD(kMonth, again);
    EXPECT_EQ(again->GetCount(), 0);

    ASSERT_EQ(jm_->Init(kMonth), 0);
    ComPtr<IQWT_JMSummarys> mssd;
    jm_->GetMSSDSummarys(mssd);
    ComPtr<IQWT_JMSummary> a;
    mssd->FindSummary("PA01", "0501", 1, a);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetVerifyState(), kJMStateConsistent);

    // Once the income no longer carries the amount, the line is an orphan that the clean-up removes.
    exec("DELETE FROM QWT_YKYJ_FGZXJB WHERE NSRID = 'PA01'");
    ASSERT_EQ(jm_->Init(kMonth), 0);
    ComPtr<IQWT_JMSummarys> other;
    jm_->GetOtherSummarys(other);
    ComPtr<IQWT_JMSummary> orphan;
    other->FindSummary("PA01", "0501", 1, orphan);
    ASSERT_TRUE(orphan);
    // PB02's reduction line has no reduction amount either, and PE05, not itemised, no summary at
    // all: the summaries take itemised payees only, so its proposed line is an orphan from the start.
    EXPECT_EQ(other->GetCount(), 3);
    ASSERT_EQ(jm_->ClearZeroList(), 0);
    EXPECT_EQ(storedLines(), std::vector<std::string>{});
}

TEST_F(JMAutoGcsdTest, SavingAnEmptyListSucceedsAndAFailedInsertStoresNothing) {
    ComPtr<IQWT_JMItems> none;
    jm_->NewJMItems(none);
    EXPECT_EQ(jm_->SaveAutoCreateJMItemsForGCSD(none.get(), nullptr), 0);
    EXPECT_EQ(jm_->SaveAutoCreateJMItemsForGCSD(nullptr, nullptr), -1);

    seedMonth();
    ComPtr<IQWT_JMItems> proposed;
    jm_->GetNeedAutoCreateJMItemsForGCSD(kMonth, proposed);
    ASSERT_EQ(proposed->GetCount(), 2);
    ComPtr<IQWT_JMItem> last;
    proposed->GetItem(1, last);
    last->SetJMSX("BAD");
    refuseItem("BAD");
    EXPECT_EQ(jm_->SaveAutoCreateJMItemsForGCSD(proposed.get(), nullptr), -1);
    EXPECT_EQ(jmError(), std::make_pair(1, std::string("保存稿酬所得免税收入数据失败。")));
    EXPECT_EQ(storedLines(), (std::vector<std::string>{"PB02|0501|0|SX1|XZ1|1.00"}));
}

TEST_F(JMAutoGcsdTest, AFailedQueryIsReportedWithAnEmptyList) {
    seedMonth();
    exec("CREATE TEMP TABLE QWT_YKYJ_JMMXB (X TEXT)");
    ComPtr<IQWT_JMItems> proposed;
    jm_->GetNeedAutoCreateJMItemsForGCSD(kMonth, proposed);
    exec("DROP TABLE temp.QWT_YKYJ_JMMXB");
    ASSERT_TRUE(proposed);
    EXPECT_EQ(proposed->GetCount(), 0);
    EXPECT_EQ(jmError(), std::make_pair(1, std::string("查询减免附表数据失败。")));
}

}  // namespace jm_autogcsd_tests
}  // namespace qwt::wagetax::test
